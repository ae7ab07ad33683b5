#include "salon_fama/RESPUESTA.h"
#include "salon_fama/SALON_FAMA.h"
#include "servidor/SERVIDOR_PUNTUACIONES.h"
#include "shell/ESCENA_MENU.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

// The benchmark opens its windows itself, against its own server; no key A ever
// reaches the scene, so the address it hands to such windows is never used.
const std::string SIN_TECLA_A;

using Reloj = std::chrono::steady_clock;

double segundos(Reloj::duration duracion) { return std::chrono::duration<double>(duracion).count(); }

// Every thread of the process counts: llvmpipe rasterises on threads of its own.
double segundos_cpu() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
           static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
}

double segundos_cpu_hilo() {
    timespec uso{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &uso);
    return static_cast<double>(uso.tv_sec) + static_cast<double>(uso.tv_nsec) / 1e9;
}

// Read off the kernel's own record, so the dynamic loading and the libraries' start-up
// before main count too; it is kept in clock ticks, hence the 10 ms grain.
double segundos_desde_inicio_proceso() {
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

void tick(ESCENA_MENU& escena) {
    escena.dibujar();
    al_flip_display();
}

// The fade over and every particle past its start delay: the frame that an idle menu
// draws for as long as it stays open.
void calentar(ESCENA_MENU& escena) {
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
std::int64_t ticks_entre(float desde, float hasta) {
    std::int64_t pasos = 0;
    for (float angulo = desde; angulo < hasta; angulo = static_cast<float>(angulo + 0.01)) pasos++;
    return pasos;
}

class IMAGEN {
public:
    explicit IMAGEN(const char* ruta) : mapa(CARGA::imagen(ruta)) {}
    ~IMAGEN() { al_destroy_bitmap(mapa); }
    IMAGEN(const IMAGEN&) = delete;
    IMAGEN& operator=(const IMAGEN&) = delete;
    ALLEGRO_BITMAP* mapa;
};

// The reference for the scene's tick: its idle frame as nothing but the Allegro calls,
// the same images loaded in the same order under the same flags, each particle with a
// copy of its own as in the scene, and the same draws with the same arguments. Only the
// rays turn; the branches are held still, since a rotated draw costs what it covers and
// their few hundredths of a radian hardly change that.
class DIBUJO_DESNUDO {
public:
    DIBUJO_DESNUDO()
        : fade("imagenes/fade.png"),
          particulas{IMAGEN("menu_img/particula.png"), IMAGEN("menu_img/particula.png"),
                     IMAGEN("menu_img/particula.png"), IMAGEN("menu_img/particula.png")},
          rayo("MENU_img/sunray.png"), fondo("MENU_img/fondo_dia.png"), nube_izq("MENU_img/nube_izq_dia.png"),
          nube_der("MENU_img/nube_der_dia.png"), arena("MENU_img/arena.png"), mar("MENU_img/mar_dia.png"),
          nube_centro("MENU_img/nube_centro_dia.png"), tronco_der("MENU_img/tronco_palm_derecha.png"),
          tronco_medio("MENU_img/tronco_palm_medio.png"), tronco_izq("MENU_img/tronco_palm_izq.png"),
          rama_ext_der("MENU_img/rama_ext_palmera_derecha.png"),
          rama_int_der("MENU_img/rama_int_palmera_derecha.png"),
          rama_ext_medio("MENU_img/rama_ext_palmera_medio.png"),
          rama_int_medio("MENU_img/rama_int_palmera_medio.png"),
          rama_ext_izq("MENU_img/rama_ext_palmera_izquierda.png"),
          rama_int_izq("MENU_img/rama_int_palmera_izquierda.png"), titulo("MENU_img/velmora.png") {}

    void dibujar() {
        const ALLEGRO_COLOR blanco = al_map_rgba(255, 255, 255, 255);
        al_draw_bitmap(fondo.mapa, 0, 0, 0);
        for (int i = 0; i < 20; i++) {
            al_draw_tinted_rotated_bitmap(rayo.mapa, blanco, 50, 555, 400, 345,
                                          angulo_rayos + 0.314f * static_cast<float>(i), 0);
        }
        al_draw_bitmap(mar.mapa, 0, 487, 0);
        al_draw_bitmap(nube_izq.mapa, -1, 150, 0);
        al_draw_bitmap(nube_der.mapa, 420, 130, 0);
        al_draw_bitmap(nube_centro.mapa, 0, 328, 0);
        const ALLEGRO_COLOR brillo = al_map_rgba(90, 90, 90, 90);
        constexpr std::array<std::array<float, 2>, 4> sitios{{{50, 565}, {200, 545}, {350, 595}, {600, 545}}};
        for (std::size_t i = 0; i < particulas.size(); i++) {
            al_draw_tinted_scaled_bitmap(particulas[i].mapa, brillo, 0, 0, 160, 5, sitios[i][0], sitios[i][1], 160,
                                         5, 0);
        }
        al_draw_tinted_rotated_bitmap(tronco_der.mapa, blanco, 22.5f, 210, 665, 345, 0, 0);
        al_draw_tinted_rotated_bitmap(tronco_medio.mapa, blanco, 22.5f, 210, 530, 559, 0, 0);
        al_draw_tinted_rotated_bitmap(tronco_izq.mapa, blanco, 22.5f, 210, 120, 471, 0, 0);
        al_draw_tinted_rotated_bitmap(rama_ext_der.mapa, blanco, 157, 137, 640, 175, 0, 0);
        al_draw_tinted_rotated_bitmap(rama_int_der.mapa, blanco, 157, 137, 640, 175, 0, 0);
        al_draw_tinted_rotated_bitmap(rama_ext_medio.mapa, blanco, 157, 137, 565, 380, 0, 0);
        al_draw_tinted_rotated_bitmap(rama_int_medio.mapa, blanco, 100, 91, 510, 330, 0, 0);
        al_draw_tinted_rotated_bitmap(rama_ext_izq.mapa, blanco, 157, 137, 150, 300, 0, 0);
        al_draw_tinted_rotated_bitmap(rama_int_izq.mapa, blanco, 157, 137, 150, 300, 0, 0);
        al_draw_bitmap(titulo.mapa, 60, 0, 0);
        al_draw_tinted_bitmap(arena.mapa, blanco, 0, 538, 0);
        angulo_rayos += 0.01f;
    }

private:
    IMAGEN fade;
    std::array<IMAGEN, 4> particulas;
    IMAGEN rayo, fondo, nube_izq, nube_der, arena, mar, nube_centro, tronco_der, tronco_medio, tronco_izq,
        rama_ext_der, rama_int_der, rama_ext_medio, rama_int_medio, rama_ext_izq, rama_int_izq, titulo;
    float angulo_rayos = 0.0f;
};

// What the program has made by its first frame, plus what the benchmarks share.
struct BANCO {
    ALLEGRO_DISPLAY* pantalla = nullptr;
    ALLEGRO_EVENT_QUEUE* cola = nullptr;
    ALLEGRO_EVENT_SOURCE teclas{};
    std::unique_ptr<ESCENA_MENU> escena;
    std::unique_ptr<DIBUJO_DESNUDO> desnudo;
    bool audio = false;
    double hasta_main_s = 0.0;
    double iniciar_s = 0.0;
    double pantalla_s = 0.0;
    double escena_s = 0.0;
    double primer_tick_s = 0.0;
};

std::string direccion(const SERVIDOR_PUNTUACIONES& servidor) {
    return "http://127.0.0.1:" + std::to_string(servidor.puerto()) + "/script.php";
}

// The process's CPU per tick, and the slowest tick: one past a timer period is what
// makes the real loop drop the tick queued behind it.
template <typename DIBUJO>
void medir_ticks(benchmark::State& estado, DIBUJO&& dibujar) {
    const double cpu_antes = segundos_cpu();
    double peor = 0.0;
    for (auto _ : estado) {
        const Reloj::time_point inicio = Reloj::now();
        dibujar();
        al_flip_display();
        peor = std::max(peor, segundos(Reloj::now() - inicio));
    }
    estado.counters["cpu_ms"] =
        benchmark::Counter((segundos_cpu() - cpu_antes) * 1e3, benchmark::Counter::kAvgIterations);
    estado.counters["peor_ms"] = peor * 1e3;
}

void BM_primer_fotograma(benchmark::State& estado, BANCO& banco) {
    for (auto _ : estado) {
        const Reloj::time_point inicio = Reloj::now();
        auto escena = std::make_unique<ESCENA_MENU>(banco.cola, SIN_TECLA_A);
        tick(*escena);
        estado.SetIterationTime(segundos(Reloj::now() - inicio));
    }
    const double desde_main = banco.iniciar_s + banco.pantalla_s + banco.escena_s + banco.primer_tick_s;
    estado.counters["desde_proceso_s"] = banco.hasta_main_s + desde_main;
    estado.counters["desde_main_s"] = desde_main;
    estado.counters["hasta_main_s"] = banco.hasta_main_s;
    estado.counters["iniciar_s"] = banco.iniciar_s;
    estado.counters["pantalla_s"] = banco.pantalla_s;
    estado.counters["escena_s"] = banco.escena_s;
    estado.counters["primer_tick_s"] = banco.primer_tick_s;
    estado.counters["audio"] = banco.audio ? 1 : 0;
}

void BM_tick_desnudo(benchmark::State& estado, BANCO& banco) {
    medir_ticks(estado, [&banco] { banco.desnudo->dibujar(); });
}

void BM_tick_escena(benchmark::State& estado, BANCO& banco) {
    calentar(*banco.escena);
    medir_ticks(estado, [&banco] { banco.escena->dibujar(); });
}

SALON_FAMA& abrir_salon(ESCENA_MENU& escena, const SERVIDOR_PUNTUACIONES& servidor) {
    auto propia = std::make_unique<SALON_FAMA>(direccion(servidor));
    SALON_FAMA& ventana = *propia;
    escena.ventanas.push_back(std::move(propia));
    return ventana;
}

bool descarga_terminada(SALON_FAMA& ventana) {
    al_lock_mutex(ventana.estado.mutex);
    const bool listo = ventana.estado.listo;
    al_unlock_mutex(ventana.estado.mutex);
    return listo;
}

void BM_tick_con_ventana(benchmark::State& estado, BANCO& banco) {
    calentar(*banco.escena);
    const SERVIDOR_PUNTUACIONES servidor(SERVIDOR_PUNTUACIONES::MODO_NORMAL);
    SALON_FAMA& ventana = abrir_salon(*banco.escena, servidor);

    const Reloj::time_point plazo = Reloj::now() + std::chrono::seconds(10);
    bool listo = false;
    while (!listo && Reloj::now() < plazo) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        listo = descarga_terminada(ventana);
    }
    tick(*banco.escena);
    const std::string ultima(al_cstr(ventana.nombres[RESPUESTA::FILAS - 1]));
    if (!listo || ultima.empty()) {
        banco.escena->destruir_ventanas();
        estado.SkipWithError("the window never showed a fifteen-row list");
        return;
    }

    medir_ticks(estado, [&banco] { banco.escena->dibujar(); });
    banco.escena->destruir_ventanas();
}

void BM_leer_respuesta(benchmark::State& estado) {
    const std::string texto(SERVIDOR_PUNTUACIONES::LISTA);
    for (auto _ : estado) {
        const RESPUESTA respuesta(texto);
        benchmark::DoNotOptimize(respuesta);
    }
    estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * texto.size()));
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
VUELTA correr_menu(BANCO& banco, std::chrono::milliseconds duracion, bool con_temporizador) {
    ESCENA_MENU& escena = *banco.escena;
    ALLEGRO_TIMER* temporizador = al_create_timer(1.0 / 30);
    al_register_event_source(banco.cola, al_get_timer_event_source(temporizador));
    al_flush_event_queue(banco.cola);
    escena.salir = false;

    VUELTA vuelta{};
    const float angulo_antes = escena.angulo_rayos;
    const double cpu_antes = segundos_cpu();
    const double cpu_bucle_antes = segundos_cpu_hilo();
    const Reloj::time_point inicio = Reloj::now();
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
            return Reloj::now();
        };
        if (con_temporizador) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const Reloj::time_point primero = esperar_tick();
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
    vuelta.pared_s = segundos(Reloj::now() - inicio);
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

void medir_menu(benchmark::State& estado, BANCO& banco) {
    for (auto _ : estado) {
        const VUELTA vuelta = correr_menu(banco, std::chrono::seconds(3), true);
        const VUELTA quieta = correr_menu(banco, std::chrono::seconds(1), false);
        const auto dibujados = static_cast<double>(vuelta.ticks_dibujados);
        estado.SetIterationTime(vuelta.pared_s);
        estado.counters["ticks_temporizador"] = static_cast<double>(vuelta.ticks_emitidos);
        estado.counters["ticks_dibujados"] = dibujados;
        estado.counters["ticks_perdidos"] = static_cast<double>(vuelta.ticks_emitidos) - dibujados;
        const double ticks_por_s = static_cast<double>(vuelta.ticks_tramo) / vuelta.segundos_tramo;
        estado.counters["ticks_por_s"] = ticks_por_s;
        estado.counters["fps"] = ticks_por_s * dibujados / static_cast<double>(vuelta.ticks_emitidos);
        estado.counters["cpu_por_s"] = vuelta.cpu_s / vuelta.pared_s;
        estado.counters["cpu_bucle_por_s"] = vuelta.cpu_bucle_s / vuelta.pared_s;
        estado.counters["cpu_ms_por_tick"] = dibujados > 0 ? vuelta.cpu_s * 1e3 / dibujados : 0.0;
        estado.counters["cpu_sin_ticks_por_s"] = quieta.cpu_s / quieta.pared_s;
    }
}

void BM_ejecutar_reposo(benchmark::State& estado, BANCO& banco) {
    calentar(*banco.escena);
    medir_menu(estado, banco);
}

// The window keeps showing "Cargando..." against a server that takes the request and
// never answers, while its thread sits in the transfer.
void BM_ejecutar_descargando(benchmark::State& estado, BANCO& banco) {
    calentar(*banco.escena);
    const SERVIDOR_PUNTUACIONES servidor(SERVIDOR_PUNTUACIONES::MODO_ATASCADO);
    SALON_FAMA& ventana = abrir_salon(*banco.escena, servidor);
    if (!servidor.esperar_peticiones(1, std::chrono::seconds(10))) {
        banco.escena->destruir_ventanas();
        estado.SkipWithError("the download never reached the server");
        return;
    }
    medir_menu(estado, banco);
    const bool listo = descarga_terminada(ventana);
    const bool cargando = std::string(al_cstr(ventana.nombres[0])) == "Cargando...";
    banco.escena->destruir_ventanas();
    if (listo || !cargando) estado.SkipWithError("the download ended during the run");
}

int fallo(const char* paso) {
    std::fprintf(stderr, "velmora_bench: %s failed\n", paso);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const Reloj::time_point entrada = Reloj::now();
    BANCO banco;
    banco.hasta_main_s = segundos_desde_inicio_proceso();

    // The program's own start-up order, up to its first scene frame on screen.
    curl_global_init(CURL_GLOBAL_ALL);
    std::signal(SIGPIPE, SIG_IGN);
    if (!al_init()) return fallo("al_init");
    if (!al_init_image_addon()) return fallo("al_init_image_addon");
    al_init_font_addon();
    if (!al_init_ttf_addon()) return fallo("al_init_ttf_addon");
    if (!al_init_primitives_addon()) return fallo("al_init_primitives_addon");
    // Without a sound card this fails; the menu plays nothing, so the figures stand.
    banco.audio = al_install_audio() && al_init_acodec_addon() && al_reserve_samples(5);
    ALLEGRO_TIMER* temporizador = al_create_timer(1.0 / 30);
    if (!temporizador) return fallo("al_create_timer");
    if (!al_install_keyboard()) return fallo("al_install_keyboard");
    if (!al_install_mouse()) return fallo("al_install_mouse");
    al_set_new_bitmap_flags(ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR);
    const Reloj::time_point iniciado = Reloj::now();
    banco.pantalla = al_create_display(800, 600);
    if (!banco.pantalla) return fallo("al_create_display");
    banco.cola = al_create_event_queue();
    if (!banco.cola) return fallo("al_create_event_queue");
    al_init_user_event_source(&banco.teclas);
    al_register_event_source(banco.cola, al_get_display_event_source(banco.pantalla));
    al_register_event_source(banco.cola, al_get_mouse_event_source());
    al_register_event_source(banco.cola, al_get_keyboard_event_source());
    al_register_event_source(banco.cola, &banco.teclas);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    al_flip_display();
    al_set_window_title(banco.pantalla, "Velmora 2011");
    const Reloj::time_point con_pantalla = Reloj::now();
    banco.escena = std::make_unique<ESCENA_MENU>(banco.cola, SIN_TECLA_A);
    const Reloj::time_point con_escena = Reloj::now();
    tick(*banco.escena);
    const Reloj::time_point primer_fotograma = Reloj::now();
    banco.iniciar_s = segundos(iniciado - entrada);
    banco.pantalla_s = segundos(con_pantalla - iniciado);
    banco.escena_s = segundos(con_escena - con_pantalla);
    banco.primer_tick_s = segundos(primer_fotograma - con_escena);

    banco.desnudo = std::make_unique<DIBUJO_DESNUDO>();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RegisterBenchmark("BM_primer_fotograma", BM_primer_fotograma, std::ref(banco))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("BM_tick_desnudo", BM_tick_desnudo, std::ref(banco))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_tick_escena", BM_tick_escena, std::ref(banco))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_tick_con_ventana", BM_tick_con_ventana, std::ref(banco))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_leer_respuesta", BM_leer_respuesta)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ejecutar_reposo", BM_ejecutar_reposo, std::ref(banco))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("BM_ejecutar_descargando", BM_ejecutar_descargando, std::ref(banco))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The scene goes before libcurl's clean-up and the display, as in the program.
    banco.desnudo.reset();
    banco.escena.reset();
    al_unregister_event_source(banco.cola, &banco.teclas);
    al_destroy_user_event_source(&banco.teclas);
    curl_global_cleanup();
    al_destroy_timer(temporizador);
    al_destroy_display(banco.pantalla);
    al_destroy_event_queue(banco.cola);
    if (banco.audio) al_uninstall_audio();
    return 0;
}
