#ifndef VELMORA_BANCO_H
#define VELMORA_BANCO_H

#include "shell/ESCENA_MENU.h"
#include "shell/PARTICULA.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>
#include <curl/curl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

// The benchmark opens its windows itself, against its own server; no key A ever
// reaches the scene, so the address it hands to such windows is never used.
inline const std::string SIN_TECLA_A;

using RELOJ = std::chrono::steady_clock;

inline double segundos(RELOJ::duration duracion) { return std::chrono::duration<double>(duracion).count(); }

// Every thread of the process counts: llvmpipe rasterises on threads of its own.
inline double segundos_cpu() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
           static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
}

inline double segundos_cpu_hilo() {
    timespec uso{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &uso);
    return static_cast<double>(uso.tv_sec) + static_cast<double>(uso.tv_nsec) / 1e9;
}

// Read off the kernel's own record, so the dynamic loading and the libraries' start-up
// before main count too; it is kept in clock ticks, hence the 10 ms grain.
inline double segundos_desde_inicio_proceso() {
    std::ifstream archivo("/proc/self/stat");
    std::string linea;
    std::getline(archivo, linea);
    // The command name may hold spaces or parentheses: the fields resume after the last ')'.
    std::istringstream campos(linea.substr(linea.rfind(')') + 1));
    std::string campo;
    for (int numero = 3; numero <= 22; numero++) campos >> campo;
    timespec ahora{};
    clock_gettime(CLOCK_BOOTTIME, &ahora);
    const double inicio = std::stod(campo) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return static_cast<double>(ahora.tv_sec) + static_cast<double>(ahora.tv_nsec) / 1e9 - inicio;
}

inline void tick(ESCENA_MENU& escena) {
    escena.dibujar();
    al_flip_display();
}

// The fade over and every particle past its start delay: the frame that an idle menu
// draws for as long as it stays open.
inline void calentar(ESCENA_MENU& escena) {
    const auto en_marcha = [&escena] {
        for (const PARTICULA& particula : escena.particulas) {
            if (particula.espera <= particula.retardo) return false;
        }
        return escena.fade.contador > 19;
    };
    while (!en_marcha()) tick(escena);
}

// The angle is stepped here exactly as the scene steps it, so the steps between two
// readings are the drawn ticks, with no rounding to argue about.
inline std::int64_t ticks_entre(float desde, float hasta) {
    std::int64_t pasos = 0;
    for (float angulo = desde; angulo < hasta; angulo = static_cast<float>(angulo + 0.01)) pasos++;
    return pasos;
}

// What the program has made by its first frame, plus what the benchmarks share.
struct BANCO {
    ALLEGRO_DISPLAY* pantalla = nullptr;
    ALLEGRO_EVENT_QUEUE* cola = nullptr;
    ALLEGRO_TIMER* temporizador = nullptr;
    ALLEGRO_EVENT_SOURCE teclas{};
    std::unique_ptr<ESCENA_MENU> escena;
    bool audio = false;
    double hasta_main_s = 0.0;
    double iniciar_s = 0.0;
    double pantalla_s = 0.0;
    double escena_s = 0.0;
    double primer_tick_s = 0.0;
};

// The program's start-up, step for step as shell/main.cpp takes it, up to its first
// scene frame on screen. It is repeated here rather than shared with the entry because
// the benchmark times each step on its own, and keeps the display, the queue and the
// scene for the benchmarks after it, where the entry hands them to its one loop.
// Where it differs from the entry:
// - a failed step is named on stderr, with no message box to wait for a click;
// - audio may fail: without a sound card the menu plays nothing, so the figures stand;
// - the 1/30 s timer is made but neither registered nor started: each run of the loop
//   brings a timer of its own, so that no ticks pile up between benchmarks;
// - a user event source joins the queue, for the Escape that ends a run of the loop;
// - the scene gets no score address (SIN_TECLA_A), and the first frame is drawn here
//   rather than on the loop's first tick.
// Call it first thing in main. Returns the step that failed, or nullptr.
inline const char* arrancar(BANCO& banco) {
    const RELOJ::time_point entrada = RELOJ::now();
    banco.hasta_main_s = segundos_desde_inicio_proceso();

    curl_global_init(CURL_GLOBAL_ALL);
    std::signal(SIGPIPE, SIG_IGN);
    if (!al_init()) return "al_init";
    if (!al_init_image_addon()) return "al_init_image_addon";
    al_init_font_addon();
    if (!al_init_ttf_addon()) return "al_init_ttf_addon";
    if (!al_init_primitives_addon()) return "al_init_primitives_addon";
    banco.audio = al_install_audio() && al_init_acodec_addon() && al_reserve_samples(5);
    banco.temporizador = al_create_timer(1.0 / 30);
    if (!banco.temporizador) return "al_create_timer";
    if (!al_install_keyboard()) return "al_install_keyboard";
    if (!al_install_mouse()) return "al_install_mouse";
    al_set_new_bitmap_flags(ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR);
    const RELOJ::time_point iniciado = RELOJ::now();
    banco.pantalla = al_create_display(800, 600);
    if (!banco.pantalla) return "al_create_display";
    banco.cola = al_create_event_queue();
    if (!banco.cola) return "al_create_event_queue";
    al_init_user_event_source(&banco.teclas);
    al_register_event_source(banco.cola, al_get_display_event_source(banco.pantalla));
    al_register_event_source(banco.cola, al_get_mouse_event_source());
    al_register_event_source(banco.cola, al_get_keyboard_event_source());
    al_register_event_source(banco.cola, &banco.teclas);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    al_flip_display();
    al_set_window_title(banco.pantalla, "Velmora 2011");
    const RELOJ::time_point con_pantalla = RELOJ::now();
    banco.escena = std::make_unique<ESCENA_MENU>(banco.cola, SIN_TECLA_A);
    const RELOJ::time_point con_escena = RELOJ::now();
    tick(*banco.escena);
    const RELOJ::time_point primer_fotograma = RELOJ::now();

    banco.iniciar_s = segundos(iniciado - entrada);
    banco.pantalla_s = segundos(con_pantalla - iniciado);
    banco.escena_s = segundos(con_escena - con_pantalla);
    banco.primer_tick_s = segundos(primer_fotograma - con_escena);
    return nullptr;
}

// The scene goes before libcurl's clean-up and the display, as in the program.
inline void cerrar(BANCO& banco) {
    banco.escena.reset();
    al_unregister_event_source(banco.cola, &banco.teclas);
    al_destroy_user_event_source(&banco.teclas);
    curl_global_cleanup();
    al_destroy_timer(banco.temporizador);
    al_destroy_display(banco.pantalla);
    al_destroy_event_queue(banco.cola);
    if (banco.audio) al_uninstall_audio();
}

struct VUELTA {
    double pared_s;
    double segundos_tramo;
    double cpu_s;
    double cpu_bucle_s;
    std::int64_t ticks_tramo;
    std::int64_t ticks_emitidos;
    std::int64_t ticks_dibujados;
};

// The real loop, left alone until a helper thread sends Escape the way the keyboard
// would. Without its 1/30 s timer the loop has nothing to wake it, which shows what it
// costs to sit waiting.
inline VUELTA correr_menu(BANCO& banco, std::chrono::milliseconds duracion, bool con_temporizador) {
    ESCENA_MENU& escena = *banco.escena;
    ALLEGRO_TIMER* temporizador = al_create_timer(1.0 / 30);
    al_register_event_source(banco.cola, al_get_timer_event_source(temporizador));
    al_flush_event_queue(banco.cola);
    escena.salir = false;

    VUELTA vuelta{};
    const float angulo_antes = escena.angulo_rayos;
    const double cpu_antes = segundos_cpu();
    const double cpu_bucle_antes = segundos_cpu_hilo();
    const RELOJ::time_point inicio = RELOJ::now();
    if (con_temporizador) al_start_timer(temporizador);
    std::thread escape([&] {
        // The rate is taken between two ticks caught as they come, well after the start:
        // a timer started while Allegro's timer thread sat idle has its second tick come
        // right after the first.
        const auto esperar_tick = [temporizador] {
            const std::int64_t visto = al_get_timer_count(temporizador);
            while (al_get_timer_count(temporizador) == visto) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            return RELOJ::now();
        };
        if (con_temporizador) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const RELOJ::time_point primero = esperar_tick();
            const std::int64_t ticks_primero = al_get_timer_count(temporizador);
            std::this_thread::sleep_until(inicio + duracion);
            vuelta.segundos_tramo = segundos(esperar_tick() - primero);
            vuelta.ticks_emitidos = al_get_timer_count(temporizador);
            vuelta.ticks_tramo = vuelta.ticks_emitidos - ticks_primero;
            // Half a period on, the Escape lands between two ticks: one landing on a
            // tick would queue behind it and make the loop drop that tick.
            std::this_thread::sleep_for(std::chrono::microseconds(1000000 / 60));
        } else {
            std::this_thread::sleep_for(duracion);
        }
        ALLEGRO_EVENT evento{};
        evento.keyboard.type = ALLEGRO_EVENT_KEY_CHAR;
        evento.keyboard.keycode = ALLEGRO_KEY_ESCAPE;
        al_emit_user_event(&banco.teclas, &evento, nullptr);
    });
    escena.ejecutar();
    vuelta.pared_s = segundos(RELOJ::now() - inicio);
    vuelta.cpu_s = segundos_cpu() - cpu_antes;
    vuelta.cpu_bucle_s = segundos_cpu_hilo() - cpu_bucle_antes;
    escape.join();
    al_stop_timer(temporizador);
    al_unregister_event_source(banco.cola, al_get_timer_event_source(temporizador));
    al_destroy_timer(temporizador);
    al_flush_event_queue(banco.cola);
    vuelta.ticks_dibujados = ticks_entre(angulo_antes, escena.angulo_rayos);
    return vuelta;
}

#endif
