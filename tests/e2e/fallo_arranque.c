/* Preloaded into the menu to make one start-up step fail.
 *
 * VELMORA_FALLAR names the Allegro function that must fail; every other call goes
 * on to the real library. Each native message box's arguments are appended to the
 * file named by VELMORA_CAJAS before the real box is shown, so a test can tell
 * which message the program chose and whether the box had an owner.
 */
#define _GNU_SOURCE
#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_native_dialog.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int debe_fallar(const char *funcion) {
    const char *elegida = getenv("VELMORA_FALLAR");
    return elegida != NULL && strcmp(elegida, funcion) == 0;
}

static void *real(const char *funcion) {
    void *simbolo = dlsym(RTLD_NEXT, funcion);
    if (simbolo == NULL) {
        fprintf(stderr, "fallo_arranque: %s not found: %s\n", funcion, dlerror());
        abort();
    }
    return simbolo;
}

#define FALLA_SIN_ARGUMENTOS(tipo, funcion, fallo)                   \
    tipo funcion(void) {                                             \
        if (debe_fallar(#funcion)) return fallo;                     \
        return ((tipo(*)(void))real(#funcion))();                    \
    }

FALLA_SIN_ARGUMENTOS(bool, al_init_image_addon, false)
FALLA_SIN_ARGUMENTOS(bool, al_init_ttf_addon, false)
FALLA_SIN_ARGUMENTOS(bool, al_init_primitives_addon, false)
FALLA_SIN_ARGUMENTOS(bool, al_install_audio, false)
FALLA_SIN_ARGUMENTOS(bool, al_init_acodec_addon, false)
FALLA_SIN_ARGUMENTOS(bool, al_install_keyboard, false)
FALLA_SIN_ARGUMENTOS(bool, al_install_mouse, false)
FALLA_SIN_ARGUMENTOS(ALLEGRO_EVENT_QUEUE *, al_create_event_queue, NULL)

bool al_install_system(int version, int (*atexit_ptr)(void (*)(void))) {
    if (debe_fallar("al_install_system")) return false;
    return ((bool (*)(int, int (*)(void (*)(void))))real("al_install_system"))(version, atexit_ptr);
}

bool al_reserve_samples(int cuantas) {
    if (debe_fallar("al_reserve_samples")) return false;
    return ((bool (*)(int))real("al_reserve_samples"))(cuantas);
}

ALLEGRO_TIMER *al_create_timer(double segundos) {
    if (debe_fallar("al_create_timer")) return NULL;
    return ((ALLEGRO_TIMER * (*)(double)) real("al_create_timer"))(segundos);
}

ALLEGRO_DISPLAY *al_create_display(int ancho, int alto) {
    if (debe_fallar("al_create_display")) return NULL;
    return ((ALLEGRO_DISPLAY * (*)(int, int)) real("al_create_display"))(ancho, alto);
}

/* One record per box, one field per line; a NULL string is written as (null),
 * which no message of the program's contains. */
static void anotar(FILE *archivo, const char *campo, const char *valor) {
    fprintf(archivo, "%s=%s\n", campo, valor != NULL ? valor : "(null)");
}

int al_show_native_message_box(ALLEGRO_DISPLAY *dueno, const char *titulo, const char *cabecera,
                               const char *texto, const char *botones, int opciones) {
    const char *ruta = getenv("VELMORA_CAJAS");
    FILE *archivo = ruta != NULL ? fopen(ruta, "a") : NULL;
    if (archivo != NULL) {
        anotar(archivo, "title", titulo);
        anotar(archivo, "heading", cabecera);
        anotar(archivo, "text", texto);
        anotar(archivo, "buttons", botones);
        fprintf(archivo, "flags=%d\n", opciones);
        anotar(archivo, "owner", dueno != NULL ? "display" : NULL);
        fputs("end\n", archivo);
        fclose(archivo);
    }
    return ((int (*)(ALLEGRO_DISPLAY *, const char *, const char *, const char *, const char *, int))real(
        "al_show_native_message_box"))(dueno, titulo, cabecera, texto, botones, opciones);
}
