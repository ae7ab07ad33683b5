/* Preloaded into the menu to watch what it asks of Allegro and libcurl, and to make
 * one of those calls fail.
 *
 * VELMORA_FALLAR    the one function that must fail; every other call goes on to
 *                   the real library. al_create_thread and al_create_mutex fail only
 *                   once al_create_display has given a display: Allegro's audio makes
 *                   its own thread and mutex earlier, and must keep them.
 * VELMORA_CAJAS     each native message box's arguments are appended to this file
 *                   before the real box is shown, so that a test can tell which
 *                   message the program chose and whether the box had an owner.
 * VELMORA_REGISTRO  start-up, loading and shut-down calls are appended to this file,
 *                   one line a call in call order, the function's name and then its
 *                   fields, tab-separated. Each line is one write of its own made as
 *                   the call happens, so a program that is killed or hangs still
 *                   leaves every call it reached.
 *
 * A record's fields: objects as pointers, (null) for none; flags in hex; the timer's
 * period in C99's %a, which names the double exactly; a bitmap by the path it was
 * loaded from, "-" for one the program did not load (a font's glyph sheet):
 *   curl_global_init FLAGS                    curl_global_cleanup
 *   al_install_system VERSION                 al_uninstall_system
 *   al_create_timer SECONDS TIMER             al_start_timer TIMER
 *   al_set_new_bitmap_flags FLAGS             al_destroy_timer TIMER
 *   al_create_display WIDTH HEIGHT NEW_BITMAP_FLAGS DISPLAY
 *   al_create_event_queue QUEUE               al_destroy_display DISPLAY
 *   al_set_window_title TITLE                 al_destroy_event_queue QUEUE
 *   al_load_bitmap PATH NEW_BITMAP_FLAGS BITMAP
 *   al_convert_bitmap PATH NEW_BITMAP_FLAGS   al_destroy_bitmap PATH
 *   al_create_thread THREAD                   al_start_thread THREAD
 *   al_create_mutex MUTEX                     al_destroy_thread THREAD
 *   al_uninstall_audio                        al_destroy_mutex MUTEX
 *
 * Only the program's own calls are recorded or failed, not those the library makes
 * of its public functions from inside another one watched here (al_uninstall_system
 * at exit taking the audio down a second time).
 * Threads and mutexes are recorded from the display on, when only the hall of fame
 * windows make them, and later calls on a thread or mutex only for those recorded.
 */
#define _GNU_SOURCE
#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_native_dialog.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>
#include <curl/curl.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void *real(const char *funcion) {
    void *simbolo = dlsym(RTLD_NEXT, funcion);
    if (simbolo == NULL) {
        fprintf(stderr, "sonda: %s not found: %s\n", funcion, dlerror());
        abort();
    }
    return simbolo;
}

static int debe_fallar(const char *funcion) {
    const char *elegida = getenv("VELMORA_FALLAR");
    return elegida != NULL && strcmp(elegida, funcion) == 0;
}

/* ---------------------------------------------------------------- bookkeeping */

/* Guards the record file and the tables below: the download threads and Allegro's
 * audio thread may call in at any time. */
static pthread_mutex_t cerrojo = PTHREAD_MUTEX_INITIALIZER;

/* Watched calls under way on this thread: a call made while one is, is the library's. */
static __thread int en_curso;

static int entrar(void) { return en_curso++ == 0; }
static void salir(void) { en_curso--; }

static int hay_pantalla;

static void registrar(const char *formato, ...) {
    static int archivo = -1;
    const char *ruta = getenv("VELMORA_REGISTRO");
    if (ruta == NULL) return;
    char linea[4096];
    va_list argumentos;
    va_start(argumentos, formato);
    int largo = vsnprintf(linea, sizeof linea - 1, formato, argumentos);
    va_end(argumentos);
    if (largo < 0) return;
    if ((size_t)largo > sizeof linea - 2) largo = sizeof linea - 2;
    linea[largo++] = '\n';
    pthread_mutex_lock(&cerrojo);
    if (archivo < 0) archivo = open(ruta, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (archivo >= 0 && write(archivo, linea, (size_t)largo) != largo) {
        fprintf(stderr, "sonda: cannot write to %s\n", ruta);
    }
    pthread_mutex_unlock(&cerrojo);
}

/* A pointer as recorded: the same object shows the same text, NULL shows (null). */
typedef struct {
    char texto[32];
} PUNTERO;

static PUNTERO puntero(const void *p) {
    PUNTERO escrito = {"(null)"};
    if (p != NULL) snprintf(escrito.texto, sizeof escrito.texto, "%p", p);
    return escrito;
}

/* Where each loaded bitmap came from, so that its destruction can name it; a
 * converted bitmap keeps its pointer, and so its entry. */
#define CUANTAS 1024

static struct {
    const void *imagen;
    char ruta[256];
} cargadas[CUANTAS];

static void recordar_ruta(const void *imagen, const char *ruta) {
    pthread_mutex_lock(&cerrojo);
    for (int i = 0; i < CUANTAS; i++) {
        if (cargadas[i].imagen == NULL) {
            cargadas[i].imagen = imagen;
            snprintf(cargadas[i].ruta, sizeof cargadas[i].ruta, "%s", ruta);
            break;
        }
    }
    pthread_mutex_unlock(&cerrojo);
}

/* The path `imagen` was loaded from, "-" for a bitmap not loaded by the program and
 * (null) for none; `olvidar` drops the entry, for a bitmap about to be destroyed. */
static void ruta_de(const void *imagen, int olvidar, char *ruta, size_t tamano) {
    snprintf(ruta, tamano, "%s", imagen == NULL ? "(null)" : "-");
    if (imagen == NULL) return;
    pthread_mutex_lock(&cerrojo);
    for (int i = 0; i < CUANTAS; i++) {
        if (cargadas[i].imagen == imagen) {
            snprintf(ruta, tamano, "%s", cargadas[i].ruta);
            if (olvidar) cargadas[i].imagen = NULL;
            break;
        }
    }
    pthread_mutex_unlock(&cerrojo);
}

/* The threads and mutexes whose creation was recorded. */
static const void *vigilados[CUANTAS];

static void vigilar(const void *objeto) {
    pthread_mutex_lock(&cerrojo);
    for (int i = 0; i < CUANTAS; i++) {
        if (vigilados[i] == NULL) {
            vigilados[i] = objeto;
            break;
        }
    }
    pthread_mutex_unlock(&cerrojo);
}

/* Whether later calls on `objeto` are recorded: a NULL one always is, since no
 * library call passes it; `olvidar` drops it, for an object about to be destroyed. */
static int vigilado(const void *objeto, int olvidar) {
    int encontrado = objeto == NULL;
    pthread_mutex_lock(&cerrojo);
    for (int i = 0; i < CUANTAS && !encontrado; i++) {
        if (vigilados[i] == objeto) {
            encontrado = 1;
            if (olvidar) vigilados[i] = NULL;
        }
    }
    pthread_mutex_unlock(&cerrojo);
    return encontrado;
}

static int banderas_nuevas(void) { return ((int (*)(void))real("al_get_new_bitmap_flags"))(); }

/* A call on one object, recorded by its pointer and handed on. */
#define REGISTRA_OBJETO(funcion, tipo)                                 \
    void funcion(tipo *objeto) {                                       \
        const int propia = entrar();                                   \
        if (propia) registrar(#funcion "\t%s", puntero(objeto).texto); \
        ((void (*)(tipo *))real(#funcion))(objeto);                    \
        salir();                                                       \
    }

/* The same for a thread or mutex, recorded only when its creation was; `olvidar`
 * for a call that destroys it. */
#define REGISTRA_VIGILADO(funcion, tipo, olvidar)                                              \
    void funcion(tipo *objeto) {                                                               \
        const int propia = entrar();                                                           \
        if (propia && vigilado(objeto, olvidar)) registrar(#funcion "\t%s", puntero(objeto).texto); \
        ((void (*)(tipo *))real(#funcion))(objeto);                                            \
        salir();                                                                               \
    }

/* ---------------------------------------------------------------- start-up steps */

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

CURLcode curl_global_init(long banderas) {
    const int propia = entrar();
    if (propia) registrar("curl_global_init\t%ld", banderas);
    const CURLcode hecho = ((CURLcode(*)(long))real("curl_global_init"))(banderas);
    salir();
    return hecho;
}

bool al_install_system(int version, int (*atexit_ptr)(void (*)(void))) {
    if (debe_fallar("al_install_system")) return false;
    const int propia = entrar();
    if (propia) registrar("al_install_system\t0x%x", (unsigned)version);
    const bool hecho = ((bool (*)(int, int (*)(void (*)(void))))real("al_install_system"))(version, atexit_ptr);
    salir();
    return hecho;
}

bool al_reserve_samples(int cuantas) {
    if (debe_fallar("al_reserve_samples")) return false;
    return ((bool (*)(int))real("al_reserve_samples"))(cuantas);
}

ALLEGRO_TIMER *al_create_timer(double segundos) {
    ALLEGRO_TIMER *temporizador = NULL;
    const int propia = entrar();
    if (!debe_fallar("al_create_timer")) {
        temporizador = ((ALLEGRO_TIMER * (*)(double)) real("al_create_timer"))(segundos);
    }
    if (propia) registrar("al_create_timer\t%a\t%s", segundos, puntero(temporizador).texto);
    salir();
    return temporizador;
}

void al_set_new_bitmap_flags(int banderas) {
    const int propia = entrar();
    if (propia) registrar("al_set_new_bitmap_flags\t0x%x", (unsigned)banderas);
    ((void (*)(int))real("al_set_new_bitmap_flags"))(banderas);
    salir();
}

/* Also the new-bitmap flags in force as the display is made: its bitmaps take them. */
ALLEGRO_DISPLAY *al_create_display(int ancho, int alto) {
    ALLEGRO_DISPLAY *pantalla = NULL;
    const int propia = entrar();
    const int banderas = banderas_nuevas();
    if (!debe_fallar("al_create_display")) {
        pantalla = ((ALLEGRO_DISPLAY * (*)(int, int)) real("al_create_display"))(ancho, alto);
    }
    if (propia) registrar("al_create_display\t%d\t%d\t0x%x\t%s", ancho, alto, (unsigned)banderas,
                          puntero(pantalla).texto);
    if (pantalla != NULL) hay_pantalla = 1;
    salir();
    return pantalla;
}

ALLEGRO_EVENT_QUEUE *al_create_event_queue(void) {
    ALLEGRO_EVENT_QUEUE *cola = NULL;
    const int propia = entrar();
    if (!debe_fallar("al_create_event_queue")) {
        cola = ((ALLEGRO_EVENT_QUEUE * (*)(void)) real("al_create_event_queue"))();
    }
    if (propia) registrar("al_create_event_queue\t%s", puntero(cola).texto);
    salir();
    return cola;
}

void al_set_window_title(ALLEGRO_DISPLAY *pantalla, const char *titulo) {
    const int propia = entrar();
    if (propia) registrar("al_set_window_title\t%s", titulo != NULL ? titulo : "(null)");
    ((void (*)(ALLEGRO_DISPLAY *, const char *))real("al_set_window_title"))(pantalla, titulo);
    salir();
}

REGISTRA_OBJETO(al_start_timer, ALLEGRO_TIMER)

/* ---------------------------------------------------------------- images */

ALLEGRO_BITMAP *al_load_bitmap(const char *ruta) {
    const int propia = entrar();
    const int banderas = banderas_nuevas();
    ALLEGRO_BITMAP *imagen = ((ALLEGRO_BITMAP * (*)(const char *)) real("al_load_bitmap"))(ruta);
    if (propia) {
        if (imagen != NULL) recordar_ruta(imagen, ruta);
        registrar("al_load_bitmap\t%s\t0x%x\t%s", ruta, (unsigned)banderas, puntero(imagen).texto);
    }
    salir();
    return imagen;
}

/* The conversion takes the new-bitmap flags in force, so they are recorded too. */
void al_convert_bitmap(ALLEGRO_BITMAP *imagen) {
    const int propia = entrar();
    if (propia) {
        char ruta[256];
        ruta_de(imagen, 0, ruta, sizeof ruta);
        registrar("al_convert_bitmap\t%s\t0x%x", ruta, (unsigned)banderas_nuevas());
    }
    ((void (*)(ALLEGRO_BITMAP *))real("al_convert_bitmap"))(imagen);
    salir();
}

void al_destroy_bitmap(ALLEGRO_BITMAP *imagen) {
    const int propia = entrar();
    if (propia) {
        char ruta[256];
        ruta_de(imagen, 1, ruta, sizeof ruta);
        registrar("al_destroy_bitmap\t%s", ruta);
    }
    ((void (*)(ALLEGRO_BITMAP *))real("al_destroy_bitmap"))(imagen);
    salir();
}

/* ---------------------------------------------------------------- threads and mutexes */

ALLEGRO_THREAD *al_create_thread(void *(*funcion)(ALLEGRO_THREAD *, void *), void *datos) {
    ALLEGRO_THREAD *hilo = NULL;
    const int propia = entrar();
    const int del_programa = propia && hay_pantalla;
    if (!del_programa || !debe_fallar("al_create_thread")) {
        hilo = ((ALLEGRO_THREAD * (*)(void *(*)(ALLEGRO_THREAD *, void *), void *))real("al_create_thread"))(
            funcion, datos);
    }
    if (del_programa) {
        if (hilo != NULL) vigilar(hilo);
        registrar("al_create_thread\t%s", puntero(hilo).texto);
    }
    salir();
    return hilo;
}

ALLEGRO_MUTEX *al_create_mutex(void) {
    ALLEGRO_MUTEX *mutex = NULL;
    const int propia = entrar();
    const int del_programa = propia && hay_pantalla;
    if (!del_programa || !debe_fallar("al_create_mutex")) {
        mutex = ((ALLEGRO_MUTEX * (*)(void)) real("al_create_mutex"))();
    }
    if (del_programa) {
        if (mutex != NULL) vigilar(mutex);
        registrar("al_create_mutex\t%s", puntero(mutex).texto);
    }
    salir();
    return mutex;
}

REGISTRA_VIGILADO(al_start_thread, ALLEGRO_THREAD, 0)
REGISTRA_VIGILADO(al_destroy_thread, ALLEGRO_THREAD, 1)
REGISTRA_VIGILADO(al_destroy_mutex, ALLEGRO_MUTEX, 1)

/* ---------------------------------------------------------------- shut-down steps */

void curl_global_cleanup(void) {
    const int propia = entrar();
    if (propia) registrar("curl_global_cleanup");
    ((void (*)(void))real("curl_global_cleanup"))();
    salir();
}

REGISTRA_OBJETO(al_destroy_timer, ALLEGRO_TIMER)
REGISTRA_OBJETO(al_destroy_display, ALLEGRO_DISPLAY)
REGISTRA_OBJETO(al_destroy_event_queue, ALLEGRO_EVENT_QUEUE)

void al_uninstall_audio(void) {
    const int propia = entrar();
    if (propia) registrar("al_uninstall_audio");
    ((void (*)(void))real("al_uninstall_audio"))();
    salir();
}

/* Run at exit by the handler al_init gave atexit; what it takes down is its own. */
void al_uninstall_system(void) {
    const int propia = entrar();
    if (propia) registrar("al_uninstall_system");
    ((void (*)(void))real("al_uninstall_system"))();
    salir();
}

/* ---------------------------------------------------------------- message boxes */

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
