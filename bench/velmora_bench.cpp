/*
 * Measures the menu: the start-up up to its first frame, the cost of one drawn tick (a bare
 * Allegro reference, the scene itself, and the scene with a hall-of-fame window open), the parsing
 * of a score response, and runs of the real event loop, both idle and with a download that never
 * completes. main starts the program through arrancar before the benchmark library sees the
 * arguments. It then registers each entry of MEDICIONES with its unit, timing mode and iteration
 * count, and runs them in that order on one shared BANCO before closing it. Because the scene is
 * shared, each benchmark that opens a window destroys it before returning, on the error paths too,
 * and calentar brings the scene to its idle frame before any tick is measured.
 */
#include "bench/BANCO.h"
#include "salon_fama/RESPUESTA.h"
#include "salon_fama/SALON_FAMA.h"
#include "servidor/SERVIDOR_PUNTUACIONES.h"
#include "shell/CARGA.h"
#include "shell/ESCENA_MENU.h"

#include <allegro5/allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

// Owns one bitmap loaded through CARGA::imagen and destroys it with the object; copying is deleted
// so that no two objects destroy the same bitmap.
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
    // Members are built in declaration order, which this list follows, so the images load in the
    // order the fields below are declared; reordering those fields changes the load order the
    // reference is meant to share with the scene.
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

    // Draws one frame and does not flip; the caller flips it.
    void dibujar() {
        const ALLEGRO_COLOR blanco = al_map_rgba(255, 255, 255, 255);
        al_draw_bitmap(fondo.mapa, 0, 0, 0);
        // Twenty rays 0.314 rad apart span 20 × 0.314 = 6.28 rad, about a full turn around the
        // pivot at (400, 345).
        for (int i = 0; i < 20; i++) {
            al_draw_tinted_rotated_bitmap(rayo.mapa, blanco, 50, 555, 400, 345,
                                          angulo_rayos + 0.314f * static_cast<float>(i), 0);
        }
        al_draw_bitmap(mar.mapa, 0, 487, 0);
        al_draw_bitmap(nube_izq.mapa, -1, 150, 0);
        al_draw_bitmap(nube_der.mapa, 420, 130, 0);
        al_draw_bitmap(nube_centro.mapa, 0, 328, 0);
        const ALLEGRO_COLOR brillo = al_map_rgba(90, 90, 90, 90);
        // Each particle is drawn as a 160×5 strip taken from the top-left of its own bitmap and
        // placed at one of these four points, tinted at 90 per channel.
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
        // Advances by the same 0.01 per frame as the scene, so the rays sweep the same area on
        // every frame.
        angulo_rayos += 0.01f;
    }

private:
    IMAGEN fade;
    std::array<IMAGEN, 4> particulas;
    IMAGEN rayo, fondo, nube_izq, nube_der, arena, mar, nube_centro, tronco_der, tronco_medio, tronco_izq,
        rama_ext_der, rama_int_der, rama_ext_medio, rama_int_medio, rama_ext_izq, rama_int_izq, titulo;
    float angulo_rayos = 0.0f;
};

// Points at the local test server on whatever port it was given.
std::string direccion(const SERVIDOR_PUNTUACIONES& servidor) {
    return "http://127.0.0.1:" + std::to_string(servidor.puerto()) + "/script.php";
}

// The process's CPU per tick, and the slowest tick: one past a timer period is what
// makes the real loop drop the tick queued behind it.
template <typename DIBUJO>
void medir_ticks(benchmark::State& estado, DIBUJO&& dibujar) {
    // The CPU reading covers the whole process, llvmpipe's threads included. kAvgIterations
    // divides the total by the iteration count, so cpu_ms comes out per tick.
    const double cpu_antes = segundos_cpu();
    double peor = 0.0;
    for (auto _ : estado) {
        const RELOJ::time_point inicio = RELOJ::now();
        dibujar();
        al_flip_display();
        // Each tick is timed with its flip, because the flip is where the frame is finished.
        peor = std::max(peor, segundos(RELOJ::now() - inicio));
    }
    estado.counters["cpu_ms"] =
        benchmark::Counter((segundos_cpu() - cpu_antes) * 1e3, benchmark::Counter::kAvgIterations);
    estado.counters["peor_ms"] = peor * 1e3;
}

// Each iteration builds a fresh scene on the shared queue and draws its first frame; the counters
// below report the start-up that arrancar timed once, when the process began.
void BM_primer_fotograma(benchmark::State& estado, BANCO& banco) {
    for (auto _ : estado) {
        const RELOJ::time_point inicio = RELOJ::now();
        auto escena = std::make_unique<ESCENA_MENU>(banco.cola, SIN_TECLA_A);
        tick(*escena);
        estado.SetIterationTime(segundos(RELOJ::now() - inicio));
    }
    // For example, 0.05 s before main plus steps of 0.10, 0.20, 0.03 and 0.02 s gives desde_main_s
    // = 0.35 and desde_proceso_s = 0.40.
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

// Its images are loaded anew on each of the library's runs, outside the timed loop.
void BM_tick_desnudo(benchmark::State& estado, BANCO&) {
    DIBUJO_DESNUDO desnudo;
    medir_ticks(estado, [&desnudo] { desnudo.dibujar(); });
}

void BM_tick_escena(benchmark::State& estado, BANCO& banco) {
    // Without warming, the first ticks would draw the fade and the particles still waiting on
    // their delay, not the idle frame.
    calentar(*banco.escena);
    medir_ticks(estado, [&banco] { banco.escena->dibujar(); });
}

// The scene owns the window through its ventanas list, so the returned reference holds only until
// destruir_ventanas runs.
SALON_FAMA& abrir_salon(ESCENA_MENU& escena, const SERVIDOR_PUNTUACIONES& servidor) {
    auto propia = std::make_unique<SALON_FAMA>(direccion(servidor));
    SALON_FAMA& ventana = *propia;
    escena.ventanas.push_back(std::move(propia));
    return ventana;
}

bool descarga_terminada(SALON_FAMA& ventana) {
    // The flag is read under the window's own mutex, the lock that guards it.
    al_lock_mutex(ventana.estado.mutex);
    const bool listo = ventana.estado.listo;
    al_unlock_mutex(ventana.estado.mutex);
    return listo;
}

void BM_tick_con_ventana(benchmark::State& estado, BANCO& banco) {
    calentar(*banco.escena);
    const SERVIDOR_PUNTUACIONES servidor(SERVIDOR_PUNTUACIONES::MODO_NORMAL);
    SALON_FAMA& ventana = abrir_salon(*banco.escena, servidor);

    // Polls every millisecond and gives up after 10 s.
    const RELOJ::time_point plazo = RELOJ::now() + std::chrono::seconds(10);
    bool listo = false;
    while (!listo && RELOJ::now() < plazo) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        listo = descarga_terminada(ventana);
    }
    // One frame is drawn before the last row is read, so the check sees the window as it stands
    // once its download is done.
    tick(*banco.escena);
    // A non-empty last row stands for a complete list; an empty one, or a timeout, skips the
    // benchmark rather than timing a half-filled window.
    const std::string ultima(al_cstr(ventana.nombres[RESPUESTA::FILAS - 1]));
    if (!listo || ultima.empty()) {
        banco.escena->destruir_ventanas();
        estado.SkipWithError("the window never showed a fifteen-row list");
        return;
    }

    // The window stays in the scene throughout, so every measured tick draws it over the menu.
    medir_ticks(estado, [&banco] { banco.escena->dibujar(); });
    banco.escena->destruir_ventanas();
}

void BM_leer_respuesta(benchmark::State& estado, BANCO&) {
    // Parses the server's fixed list; the bytes reported are iterations × its size, which the
    // library turns into throughput.
    const std::string texto(SERVIDOR_PUNTUACIONES::LISTA);
    for (auto _ : estado) {
        const RESPUESTA respuesta(texto);
        benchmark::DoNotOptimize(respuesta);
    }
    estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * texto.size()));
}

void medir_menu(benchmark::State& estado, BANCO& banco) {
    for (auto _ : estado) {
        // The timed 3 s run supplies the iteration time and the tick figures; the 1 s run without
        // a timer supplies only the cost of waiting on an empty queue.
        const VUELTA vuelta = correr_menu(banco, std::chrono::seconds(3), true);
        const VUELTA quieta = correr_menu(banco, std::chrono::seconds(1), false);
        const auto dibujados = static_cast<double>(vuelta.ticks_dibujados);
        estado.SetIterationTime(vuelta.pared_s);
        estado.counters["ticks_temporizador"] = static_cast<double>(vuelta.ticks_emitidos);
        estado.counters["ticks_dibujados"] = dibujados;
        // Ticks the timer emitted but the loop never drew: 90 emitted against 87 drawn gives 3
        // lost.
        estado.counters["ticks_perdidos"] = static_cast<double>(vuelta.ticks_emitidos) - dibujados;
        const double ticks_por_s = static_cast<double>(vuelta.ticks_tramo) / vuelta.segundos_tramo;
        estado.counters["ticks_por_s"] = ticks_por_s;
        // The measured tick rate scaled by the share drawn: at 30 ticks/s with 87 of 90 drawn, fps
        // is 29.
        estado.counters["fps"] = ticks_por_s * dibujados / static_cast<double>(vuelta.ticks_emitidos);
        estado.counters["cpu_por_s"] = vuelta.cpu_s / vuelta.pared_s;
        estado.counters["cpu_bucle_por_s"] = vuelta.cpu_bucle_s / vuelta.pared_s;
        // Guarded so that a run that drew nothing reports zero instead of dividing by it.
        estado.counters["cpu_ms_por_tick"] = dibujados > 0 ? vuelta.cpu_s * 1e3 / dibujados : 0.0;
        estado.counters["cpu_sin_ticks_por_s"] = quieta.cpu_s / quieta.pared_s;
    }
}

void BM_ejecutar_reposo(benchmark::State& estado, BANCO& banco) {
    // The loop starts from the idle frame, so the whole run measures the menu at rest.
    calentar(*banco.escena);
    medir_menu(estado, banco);
}

// The window keeps showing "Cargando..." against a server that takes the request and
// never answers, while its thread sits in the transfer.
void BM_ejecutar_descargando(benchmark::State& estado, BANCO& banco) {
    calentar(*banco.escena);
    const SERVIDOR_PUNTUACIONES servidor(SERVIDOR_PUNTUACIONES::MODO_ATASCADO);
    SALON_FAMA& ventana = abrir_salon(*banco.escena, servidor);
    // The loop is measured only once the server holds the request, so that the transfer is really
    // pending for the whole run.
    if (!servidor.esperar_peticiones(1, std::chrono::seconds(10))) {
        banco.escena->destruir_ventanas();
        estado.SkipWithError("the download never reached the server");
        return;
    }
    medir_menu(estado, banco);
    // If the download has finished, or the first row no longer reads "Cargando...", the figures
    // would not describe a stalled download, so the run is marked as an error.
    const bool listo = descarga_terminada(ventana);
    const bool cargando = std::string(al_cstr(ventana.nombres[0])) == "Cargando...";
    banco.escena->destruir_ventanas();
    if (listo || !cargando) estado.SkipWithError("the download ended during the run");
}

// How a benchmark is timed: by the library on the CPU, by the wall clock, since the
// display's flip and llvmpipe's own threads do much of the work, or by a time the
// benchmark measures itself.
enum TIEMPO { TIEMPO_CPU, TIEMPO_PARED, TIEMPO_PROPIO };

struct MEDICION {
    const char* nombre;
    void (*funcion)(benchmark::State&, BANCO&);
    benchmark::TimeUnit unidad;
    TIEMPO tiempo;
    // One run of the menu's loop takes seconds; zero leaves the count to the library.
    benchmark::IterationCount vueltas;
};

// Registration follows this order, which is the order the benchmarks run in; the two loop runs
// take a fixed single iteration.
constexpr MEDICION MEDICIONES[] = {
    {"BM_primer_fotograma", BM_primer_fotograma, benchmark::kMillisecond, TIEMPO_PROPIO, 0},
    {"BM_tick_desnudo", BM_tick_desnudo, benchmark::kMillisecond, TIEMPO_PARED, 0},
    {"BM_tick_escena", BM_tick_escena, benchmark::kMillisecond, TIEMPO_PARED, 0},
    {"BM_tick_con_ventana", BM_tick_con_ventana, benchmark::kMillisecond, TIEMPO_PARED, 0},
    {"BM_leer_respuesta", BM_leer_respuesta, benchmark::kMicrosecond, TIEMPO_CPU, 0},
    {"BM_ejecutar_reposo", BM_ejecutar_reposo, benchmark::kMillisecond, TIEMPO_PROPIO, 1},
    {"BM_ejecutar_descargando", BM_ejecutar_descargando, benchmark::kMillisecond, TIEMPO_PROPIO, 1},
};

}  // namespace

int main(int argc, char** argv) {
    BANCO banco;
    // Starting up before benchmark::Initialize keeps the library's argument handling out of the
    // start-up figures; a failed step prints its name and exits with 1.
    if (const char* paso = arrancar(banco)) {
        std::fprintf(stderr, "velmora_bench: %s failed\n", paso);
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const MEDICION& medicion : MEDICIONES) {
        // Captures the function pointer by value and banco by reference; banco outlives every run,
        // since it is closed only after Shutdown.
        const auto correr = [&banco, funcion = medicion.funcion](benchmark::State& estado) {
            funcion(estado, banco);
        };
        benchmark::internal::Benchmark* registro = benchmark::RegisterBenchmark(medicion.nombre, correr);
        registro->Unit(medicion.unidad);
        // TIEMPO_CPU sets nothing here and keeps the library's default CPU timing.
        if (medicion.tiempo == TIEMPO_PARED) registro->UseRealTime();
        if (medicion.tiempo == TIEMPO_PROPIO) registro->UseManualTime();
        if (medicion.vueltas > 0) registro->Iterations(medicion.vueltas);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Closed only after the library has shut down, because the registered lambdas refer to banco
    // until then.
    cerrar(banco);
    return 0;
}
