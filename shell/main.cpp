#include "shell/ESCENA_MENU.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_native_dialog.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>
#include <curl/curl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/Xlib.h>
#include <unistd.h>
#endif

int main() {
    curl_global_init(CURL_GLOBAL_ALL);

    // A failed start-up step is shown and the program ends at once: nothing made so
    // far is released, the process's end takes care of it. The box shows nothing
    // where no display could be opened, so the message also goes to stderr, with
    // the reason when it is that one: Allegro then starts headless and the first
    // step to fail is a later one, whose message alone would mislead.
    const auto fallo = [](const char* mensaje, ALLEGRO_DISPLAY* dueno = nullptr) {
        std::fprintf(stderr, "velmora: %s\n", mensaje);
#ifdef ALLEGRO_WITH_XWINDOWS
        if (al_is_system_installed() && al_get_num_video_adapters() == 0) {
            const char* nombre = std::getenv("DISPLAY");
            if (nombre) {
                std::fprintf(stderr, "velmora: no X display could be opened (DISPLAY=\"%s\")\n", nombre);
            } else {
                std::fprintf(stderr, "velmora: no X display could be opened (DISPLAY is not set)\n");
            }
        }
#endif
        al_show_native_message_box(dueno, "Error", "Error", mensaje, nullptr, ALLEGRO_MESSAGEBOX_ERROR);
        return -1;
    };
#ifdef SIGPIPE
    // A server that drops the connection must not kill the menu.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef ALLEGRO_WITH_XWINDOWS
    // Xlib's own handler of a lost X server calls exit() from whichever thread
    // noticed, most often Allegro's event thread: the clean-up al_init registered
    // then runs beside the main thread and hangs or crashes. This one ends the
    // process at once, through calls that take no lock. Allegro sets no handler of
    // its own, so set before al_init it covers every connection from the first.
    XSetIOErrorHandler([](Display*) -> int {
        const char aviso[] = "velmora: the connection to the X server was lost\n";
        // Nothing is left to do if even this write fails.
        [[maybe_unused]] const ssize_t escrito = write(STDERR_FILENO, aviso, sizeof aviso - 1);
        _exit(1);
    });
#endif

    if (!al_init()) return fallo("Failed to initialize allegro!");
    if (!al_init_image_addon()) return fallo("Failed to initialize al_init_image_addon!");
    al_init_font_addon();
    if (!al_init_ttf_addon()) return fallo("Failed to initialize al_init_ttf_addon!");
    if (!al_init_primitives_addon()) return fallo("Failed to initialize al_init_primitives_addon!");
    if (!al_install_audio()) return fallo("Failed to initialize al_install_audio!");
    if (!al_init_acodec_addon()) return fallo("Failed to initialize al_init_acodec_addon!");
    if (!al_reserve_samples(5)) return fallo("Failed to initialize al_reserve_samples!");
    ALLEGRO_TIMER* temporizador = al_create_timer(1.0 / 30);
    if (!temporizador) return fallo("Failed to initialize FPS!");
    if (!al_install_keyboard()) return fallo("Failed to initialize al_install_keyboard!");
    if (!al_install_mouse()) return fallo("Failed to initialize al_install_mouse!");
    al_set_new_bitmap_flags(ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR);
    ALLEGRO_DISPLAY* pantalla = al_create_display(800, 600);
    if (!pantalla) return fallo("Failed to initialize display!");
    ALLEGRO_EVENT_QUEUE* cola = al_create_event_queue();
    if (!cola) return fallo("Failed to initialize event_queue!", pantalla);

    al_register_event_source(cola, al_get_display_event_source(pantalla));
    al_register_event_source(cola, al_get_timer_event_source(temporizador));
    al_register_event_source(cola, al_get_mouse_event_source());
    al_register_event_source(cola, al_get_keyboard_event_source());
    al_clear_to_color(al_map_rgb(0, 0, 0));
    al_flip_display();
    al_start_timer(temporizador);
    al_set_window_title(pantalla, "Velmora 2011");

    {
        // The scene goes before libcurl's clean-up: destroying it joins every download.
        ESCENA_MENU escena(cola, VELMORA_URL_PUNTUACIONES);
        escena.ejecutar();
    }

    curl_global_cleanup();
    al_destroy_timer(temporizador);
    al_destroy_display(pantalla);
    al_destroy_event_queue(cola);
    al_uninstall_audio();
    return 0;
}
