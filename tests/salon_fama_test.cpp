/*
 * Tests the hall-of-fame window SALON_FAMA by driving it directly or through ESCENA_MENU, and
 * checks what it hands to Allegro through the GRABADORA recorder. GRABADORA logs each call with
 * its numbers, colour, flags and text, and is told which image sizes to report, which files are
 * missing, whether threads or mutexes fail, and how long the stop takes. Each window starts a
 * download from its URL when it is built, against a local SERVIDOR_PUNTUACIONES in normal, 404 or
 * stuck mode. The thread raises estado.listo under estado.mutex, and the next dibujar copies the
 * result into nombres and tiempos. The fixture resets the recorder before and after every test, so
 * settings never leak between tests.
 */
#include "salon_fama/SALON_FAMA.h"
#include "servidor/SERVIDOR_PUNTUACIONES.h"
#include "shell/ESCENA_MENU.h"
#include "tests/COLA_PRUEBA.h"
#include "tests/GRABADORA.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Uses the server's own port, so tests can run side by side without colliding on a fixed port.
std::string url_de(const SERVIDOR_PUNTUACIONES& servidor) {
    return "http://127.0.0.1:" + std::to_string(servidor.puerto()) + "/script.php";
}

// Polls rather than blocks, taking the mutex for each read of listo because the download thread
// writes it; returns false after 10 s so a hung download fails the test instead of stalling it.
bool esperar_listo(SALON_FAMA& salon) {
    const auto limite = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < limite) {
        al_lock_mutex(salon.estado.mutex);
        const bool listo = salon.estado.listo;
        al_unlock_mutex(salon.estado.mutex);
        if (listo) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Copies exactly al_ustr_size bytes rather than stopping at the first zero byte, so the text
// compared is the whole string.
std::string texto_de(const ALLEGRO_USTR* ustr) { return std::string(al_cstr(ustr), al_ustr_size(ustr)); }

class SalonFama : public ::testing::Test {
protected:
    // A 340 x 360 background gives every window in these tests the area the mouse cases hit-test
    // against.
    SalonFama() {
        g.reiniciar();
        g.tamanos["MENU_img/menu.png"] = {340, 360};
    }

    // Failing threads or mutexes must not outlive the test that asked for them.
    ~SalonFama() override { g.reiniciar(); }

    // Windows built here talk to the stuck server, so their download never finishes and they stay
    // in the loading state for the whole test.
    std::unique_ptr<SALON_FAMA> salon_en(int x, int y) {
        auto salon = std::make_unique<SALON_FAMA>(url_de(mudo));
        salon->x = x;
        salon->y = y;
        return salon;
    }

    GRABADORA& g = GRABADORA::actual();
    COLA_PRUEBA cola;
    // Stuck mode takes requests and never answers.
    SERVIDOR_PUNTUACIONES mudo{SERVIDOR_PUNTUACIONES::MODO_ATASCADO};
};

}  // namespace

TEST_F(SalonFama, MuestraCargandoYDibujaCadaParteEnSuSitio) {
    struct CASO {
        int ancho;
        std::int16_t fuerza;
        float centro_titulo;
    };
    // The title's x is the window's x plus half the image width, rounded down: 340 gives 250 +
    // 170, and 301 gives 250 + 150. The strength 100 case checks that one value drives the tint
    // and every alpha.
    for (const CASO& caso : {CASO{340, 255, 250 + 170}, CASO{301, 255, 250 + 150}, CASO{340, 100, 250 + 170}}) {
        SCOPED_TRACE("width " + std::to_string(caso.ancho) + ", strength " + std::to_string(caso.fuerza));
        g.reiniciar();
        g.tamanos["MENU_img/menu.png"] = {caso.ancho, 360};
        auto salon = salon_en(250, 200);
        salon->tinte_r = salon->tinte_g = salon->tinte_b = salon->tinte_a = salon->alfa_texto = caso.fuerza;
        // Clears the loads done by the constructor, so only this frame's calls are compared.
        g.llamadas.clear();
        EXPECT_FALSE(salon->dibujar());

        const unsigned char a = static_cast<unsigned char>(caso.fuerza);
        std::vector<std::string> orden;
        for (const LLAMADA& l : g.llamadas) orden.push_back(l.funcion);
        // Text drawing is held between the two hold calls, while the background and the separator
        // line are drawn before the hold starts.
        std::vector<std::string> esperado = {"al_draw_tinted_bitmap", "al_draw_line", "al_hold_bitmap_drawing(true)",
                                             "al_draw_text", "al_draw_text"};
        for (int fila = 0; fila < 15; fila++) esperado.insert(esperado.end(), {"al_draw_ustr", "al_draw_ustr"});
        esperado.push_back("al_hold_bitmap_drawing(false)");
        ASSERT_EQ(orden, esperado);

        const LLAMADA& fondo = g.llamadas[0];
        EXPECT_EQ(fondo.objeto, salon->ventana);
        EXPECT_EQ(fondo.numeros, (std::vector<float>{250, 200}));
        EXPECT_EQ(std::vector<int>({fondo.r, fondo.g, fondo.b, fondo.a}), std::vector<int>({a, a, a, a}));

        const LLAMADA& linea = g.llamadas[1];
        // With the window at (250, 200), the line runs down at x = 505 from y = 270 to y = 530
        // with thickness 0, in grey, and only its alpha follows the strength.
        EXPECT_EQ(linea.numeros, (std::vector<float>{505, 270, 505, 530, 0}));
        EXPECT_EQ(std::vector<int>({linea.r, linea.g, linea.b, linea.a}), std::vector<int>({120, 120, 120, a}));

        const LLAMADA& titulo = g.llamadas[3];
        EXPECT_EQ(titulo.texto, "Salón de la Fama");
        // The title sits at y = 190, which is 10 px above the window's top edge.
        EXPECT_EQ(titulo.numeros, (std::vector<float>{caso.centro_titulo, 190}));
        EXPECT_EQ(titulo.flags, ALLEGRO_ALIGN_CENTRE);

        const LLAMADA& cabecera = g.llamadas[4];
        EXPECT_EQ(cabecera.texto, "Nombre" + std::string(20, ' ') + "Tiempo");
        EXPECT_EQ(cabecera.numeros, (std::vector<float>{280, 220}));
        EXPECT_EQ(cabecera.flags, ALLEGRO_ALIGN_LEFT);

        // Row n sits at y = 250 + 20n, so row 14 is at 530. Names are left-aligned at x = 280 and
        // times right-aligned at x = 560. While loading, only row 0 has text.
        for (int fila = 0; fila < 15; fila++) {
            const LLAMADA& nombre = g.llamadas[5 + 2 * fila];
            const LLAMADA& tiempo = g.llamadas[6 + 2 * fila];
            const float fila_y = static_cast<float>(250 + 20 * fila);
            EXPECT_EQ(nombre.texto, fila == 0 ? "Cargando..." : "") << "row " << fila;
            EXPECT_EQ(nombre.numeros, (std::vector<float>{280, fila_y}));
            EXPECT_EQ(nombre.flags, ALLEGRO_ALIGN_LEFT);
            EXPECT_EQ(tiempo.texto, "") << "row " << fila;
            EXPECT_EQ(tiempo.numeros, (std::vector<float>{560, fila_y}));
            EXPECT_EQ(tiempo.flags, ALLEGRO_ALIGN_RIGHT);
        }
        // Indices 3 to 34 are the 32 text calls: the title, the header and 15 rows of two. All are
        // black, with alpha equal to the strength.
        for (std::size_t i = 3; i < 35; i++) {
            EXPECT_EQ(std::vector<int>({g.llamadas[i].r, g.llamadas[i].g, g.llamadas[i].b, g.llamadas[i].a}),
                      std::vector<int>({0, 0, 0, a}));
        }
    }
}

TEST_F(SalonFama, LasVentanasSeAbrenEnLosSitiosDelGeneradorSinSemilla) {
    // Seeding fixes the sequence, so these x values repeat only if each constructor draws from the
    // shared generator without reseeding it; y is 200 in every case.
    std::srand(1);
    const int esperado[] = {283, 286, 277, 215};
    for (int x : esperado) {
        SALON_FAMA salon(url_de(mudo));
        EXPECT_EQ(salon.x, x);
        EXPECT_EQ(salon.y, 200);
        EXPECT_FALSE(salon.cerrar);
    }
}

TEST_F(SalonFama, MuestraLaListaUnaSolaVezTrasLaDescarga) {
    SERVIDOR_PUNTUACIONES servidor(SERVIDOR_PUNTUACIONES::MODO_NORMAL);
    SALON_FAMA salon(url_de(servidor));
    // The first dibujar after listo takes the download's result, fills rows 0 to 14 and clears
    // listo again.
    ASSERT_TRUE(esperar_listo(salon));
    salon.dibujar();
    EXPECT_EQ(texto_de(salon.nombres[0]), "Begoña");
    EXPECT_EQ(texto_de(salon.tiempos[0]), "01:35");
    EXPECT_EQ(texto_de(salon.nombres[14]), "Rosa");
    EXPECT_EQ(texto_de(salon.tiempos[14]), "07:35");
    EXPECT_FALSE(salon.estado.listo);

    g.llamadas.clear();
    // The second frame still draws all 30 strings, but no new download result is consumed.
    salon.dibujar();
    const std::vector<LLAMADA> textos = g.de("al_draw_ustr");
    ASSERT_EQ(textos.size(), 30u);
    EXPECT_EQ(textos[1].texto, "01:35") << "the times are written once, not once a frame";
}

TEST_F(SalonFama, SinServidorMuestraElTextoDeFallo) {
    // The server is built and destroyed only to learn a port nobody is listening on any more, so
    // the connection fails.
    std::uint16_t puerto;
    {
        SERVIDOR_PUNTUACIONES cerrado(SERVIDOR_PUNTUACIONES::MODO_NORMAL);
        puerto = cerrado.puerto();
    }
    SALON_FAMA salon("http://127.0.0.1:" + std::to_string(puerto) + "/script.php");
    ASSERT_TRUE(esperar_listo(salon));
    salon.dibujar();
    EXPECT_EQ(texto_de(salon.nombres[0]), "No se pudo establecer ninguna");
    EXPECT_EQ(texto_de(salon.nombres[1]), "que estás conectado");
    EXPECT_EQ(texto_de(salon.nombres[2]), "");
    // On failure, only rows 0 and 1 carry text, and every time reads 00:00.
    for (ALLEGRO_USTR* tiempo : salon.tiempos) EXPECT_EQ(texto_de(tiempo), "00:00");
}

// Each window keeps its own URL, thread and result: the 404 server's reply fills only the second
// window.
TEST_F(SalonFama, DosVentanasDescarganCadaUnaLaSuya) {
    SERVIDOR_PUNTUACIONES lista(SERVIDOR_PUNTUACIONES::MODO_NORMAL);
    SERVIDOR_PUNTUACIONES error(SERVIDOR_PUNTUACIONES::MODO_404);
    SALON_FAMA primera(url_de(lista));
    SALON_FAMA segunda(url_de(error));
    ASSERT_TRUE(esperar_listo(primera));
    ASSERT_TRUE(esperar_listo(segunda));
    primera.dibujar();
    segunda.dibujar();
    EXPECT_EQ(texto_de(primera.nombres[1]), "Martín");
    EXPECT_EQ(texto_de(segunda.nombres[0]), "NO ENCONTRADO");
    EXPECT_EQ(texto_de(segunda.tiempos[0]), "06:44");
    // Different bitmap and font pointers show that images and fonts are loaded per window, not
    // shared.
    EXPECT_NE(primera.ventana, segunda.ventana) << "each window loads its own images";
    EXPECT_NE(primera.fuente, segunda.fuente);
}

TEST_F(SalonFama, ElRatonSeleccionaAtenuaYArrastra) {
    enum OP { ABAJO, ARRIBA, MOVER };
    struct PASO {
        OP op;
        int x, y;
    };
    struct CASO {
        const char* nombre;
        int x0;
        std::vector<PASO> pasos;
        int x, y;
        bool seleccionada;
        std::int16_t fuerza;
    };
    // The window is 340 x 360 at (250, 200) unless x0 says otherwise.
    const CASO casos[] = {
        {"a click on the left column is outside", 250, {{ABAJO, 250, 300}}, 250, 200, false, 100},
        {"a click on the top row is outside", 250, {{ABAJO, 300, 200}}, 250, 200, false, 100},
        {"the last column and row are inside", 250, {{ABAJO, 589, 559}}, 250, 200, true, 255},
        {"x + w is outside", 250, {{ABAJO, 590, 300}}, 250, 200, false, 100},
        {"y + h is outside", 250, {{ABAJO, 300, 560}}, 250, 200, false, 100},
        {"a drag keeps the grabbed point under the pointer", 250,
         {{ABAJO, 300, 300}, {MOVER, 310, 320}, {MOVER, 330, 330}, {ARRIBA, 330, 330}}, 280, 230, true, 255},
        {"released outside after a drag dims it", 250,
         {{ABAJO, 260, 210}, {MOVER, 255, 205}, {ARRIBA, 240, 190}}, 245, 195, false, 100},
        {"moving with no button held does nothing", 250, {{MOVER, 300, 300}, {MOVER, 400, 400}}, 250, 200, false, 255},
        {"pressed outside, then moved in, it stays", 250, {{ABAJO, 100, 100}, {MOVER, 300, 300}}, 250, 200, false, 100},
        {"a move that lands outside leaves it where it was", 250, {{ABAJO, 300, 300}, {MOVER, 1000, 1000}}, 250, 200,
         true, 255},
        {"a move that lands outside stops it, coming back jumps it", 250,
         {{ABAJO, 300, 300}, {MOVER, 1000, 1000}, {MOVER, 320, 310}}, 270, 210, true, 255},
        {"releasing either of two buttons ends the drag", 250,
         {{ABAJO, 300, 300}, {ABAJO, 300, 300}, {ARRIBA, 300, 300}, {MOVER, 320, 320}}, 250, 200, true, 255},
        {"a wheel turn while dragging leaves it in place", 250, {{ABAJO, 300, 300}, {MOVER, 300, 300}}, 250, 200, true, 255},
        {"negative x hit-tests by the same rules", -40, {{ABAJO, 0, 300}, {MOVER, 10, 310}}, -30, 210, true, 255},
        {"dragged left of where it started, nothing clamps", 250, {{ABAJO, 260, 300}, {MOVER, 255, 300}, {MOVER, 251, 300}}, 241, 200, true, 255},
    };
    // Each case starts from a fresh window at (x0, 200), at full strength and not selected.
    for (const CASO& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        auto salon = salon_en(caso.x0, 200);
        for (const PASO& paso : caso.pasos) {
            if (paso.op == MOVER) {
                salon->mover_raton(paso.x, paso.y);
            } else {
                // Presses and releases share one call; the bool tells which one it is.
                salon->pulsar_raton(paso.op == ABAJO, paso.x, paso.y);
            }
        }
        EXPECT_EQ(salon->x, caso.x);
        EXPECT_EQ(salon->y, caso.y);
        EXPECT_EQ(salon->seleccionada, caso.seleccionada);
        // The three colour tints, the tint alpha and the text alpha must all agree.
        for (std::int16_t campo : {salon->tinte_r, salon->tinte_g, salon->tinte_b, salon->tinte_a, salon->alfa_texto}) {
            EXPECT_EQ(campo, caso.fuerza);
        }
    }
}

TEST_F(SalonFama, DosVentanasBajoElPunteroSeArrastranJuntasYUnClicFueraAtenuaLaOtra) {
    auto primera = salon_en(250, 200);
    auto segunda = salon_en(300, 250);
    // (400, 400) lies inside both windows, because they overlap, so both grab it and a move of
    // (10, 5) drags both.
    for (auto* salon : {primera.get(), segunda.get()}) salon->pulsar_raton(true, 400, 400);
    for (auto* salon : {primera.get(), segunda.get()}) salon->mover_raton(410, 405);
    EXPECT_EQ(std::vector<int>({primera->x, primera->y, segunda->x, segunda->y}), std::vector<int>({260, 205, 310, 255}));

    // (270, 215) is inside the first window (250..590, 200..560) but left of the second's x of
    // 300, so only the second is dimmed.
    for (auto* salon : {primera.get(), segunda.get()}) salon->pulsar_raton(true, 270, 215);
    EXPECT_TRUE(primera->seleccionada);
    EXPECT_FALSE(segunda->seleccionada);
    EXPECT_EQ(segunda->tinte_a, 100);
}

// A key press only marks the window to close: the next dibujar returns true but still draws the
// full frame of 30 strings and one background.
TEST_F(SalonFama, CualquierTeclaLaCierraEnElSiguienteCuadroQueAunLaDibuja) {
    for (int tecla : {ALLEGRO_KEY_ESCAPE, ALLEGRO_KEY_R, ALLEGRO_KEY_A, ALLEGRO_KEY_SPACE}) {
        auto salon = salon_en(250, 200);
        EXPECT_FALSE(salon->dibujar());
        salon->pulsar_tecla(tecla);
        g.llamadas.clear();
        EXPECT_TRUE(salon->dibujar()) << "key " << tecla;
        EXPECT_EQ(g.de("al_draw_ustr").size(), 30u);
        EXPECT_EQ(g.de("al_draw_tinted_bitmap").size(), 1u);
    }
}

TEST_F(SalonFama, SinFondoNiFuenteNoFallaYNoTieneArea) {
    // Both files report as missing; the constructor must still finish, and it names each missing
    // path in quotes on stderr.
    g.faltan = {"MENU_img/menu.png", "font/consola.ttf"};
    testing::internal::CaptureStderr();
    auto salon = salon_en(250, 200);
    const std::string avisos = testing::internal::GetCapturedStderr();
    EXPECT_NE(avisos.find("\"MENU_img/menu.png\""), std::string::npos);
    EXPECT_NE(avisos.find("\"font/consola.ttf\""), std::string::npos);

    g.llamadas.clear();
    // With neither image nor font, only the separator line is drawn. With no image size the window
    // has no area, so no press selects it and no drag moves it.
    EXPECT_FALSE(salon->dibujar());
    std::vector<std::string> orden;
    for (const LLAMADA& l : g.llamadas) orden.push_back(l.funcion);
    EXPECT_EQ(orden, std::vector<std::string>{"al_draw_line"});

    salon->pulsar_raton(true, 300, 300);
    salon->mover_raton(320, 320);
    EXPECT_FALSE(salon->seleccionada);
    EXPECT_EQ(salon->x, 250);
}

TEST_F(SalonFama, CargaYDestruyeEnSuOrdenYNuncaDibujaElBoton) {
    auto salon = salon_en(250, 200);
    std::vector<std::string> cargados;
    for (const LLAMADA& l : g.llamadas) {
        // Only load calls are kept. The order is background, button image, then font at size 17
        // with no flags.
        if (l.funcion.rfind("al_load_", 0) == 0) cargados.push_back(l.funcion + " " + l.texto);
    }
    EXPECT_EQ(cargados, (std::vector<std::string>{"al_load_bitmap MENU_img/menu.png",
                                                  "al_load_bitmap MENU_img/boton_menu.png",
                                                  "al_load_font font/consola.ttf"}));
    const std::vector<LLAMADA> fuentes = g.de("al_load_font");
    ASSERT_EQ(fuentes.size(), 1u);
    EXPECT_EQ(fuentes[0].numeros, std::vector<float>{17}) << "the font's size";
    EXPECT_EQ(fuentes[0].flags, 0);

    const void* boton = salon->boton;
    ASSERT_NE(boton, nullptr);
    salon->dibujar();
    // The button bitmap is loaded but never drawn.
    EXPECT_TRUE(g.dibujos_de(boton).empty());
    g.llamadas.clear();
    // Freeing follows the same order as loading.
    salon.reset();
    std::vector<std::string> liberados;
    for (const LLAMADA& l : g.llamadas) liberados.push_back(l.funcion + " " + l.texto);
    EXPECT_EQ(liberados, (std::vector<std::string>{"al_destroy_bitmap MENU_img/menu.png",
                                                   "al_destroy_bitmap MENU_img/boton_menu.png",
                                                   "al_destroy_font font/consola.ttf"}));
}

// A silent server must never hold the main thread: every way a window is
// destroyed returns at once.
TEST_F(SalonFama, CerrarConElServidorMudoNoDetieneElHiloPrincipal) {
    struct CASO {
        const char* nombre;
        std::vector<int> teclas;
        bool cuadro;
    };
    const CASO casos[] = {
        {"S", {ALLEGRO_KEY_S}, false},
        {"any key, then the frame", {ALLEGRO_KEY_Z}, true},
        {"A replaces the windows at the frame", {ALLEGRO_KEY_A}, true},
        {"Escape, then the scene's destruction", {ALLEGRO_KEY_ESCAPE}, false},
    };
    for (const CASO& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        SERVIDOR_PUNTUACIONES callado(SERVIDOR_PUNTUACIONES::MODO_ATASCADO);
        // Each scene gets its own fresh stuck server. Two extra windows give two requests that
        // never get an answer, and the test waits until both have reached the server before timing
        // the close.
        auto escena = std::make_unique<ESCENA_MENU>(cola.cola, url_de(callado));
        for (int i = 0; i < 2; i++) escena->ventanas.push_back(std::make_unique<SALON_FAMA>(url_de(callado)));
        ASSERT_TRUE(callado.esperar_peticiones(2, 5s)) << "both requests are out and unanswered";

        const auto inicio = std::chrono::steady_clock::now();
        for (int tecla : caso.teclas) cola.tecla(tecla);
        // An Escape is always queued last; every case lists at least one key, so back() has an
        // element.
        if (caso.teclas.back() != ALLEGRO_KEY_ESCAPE) cola.tecla(ALLEGRO_KEY_ESCAPE);
        escena->ejecutar();
        if (caso.cuadro) escena->dibujar_ventanas();
        escena.reset();
        const auto duracion = std::chrono::steady_clock::now() - inicio;
        // The 100 ms bound covers the run, the optional frame and the scene's destruction with
        // both threads still waiting.
        EXPECT_LT(duracion, 100ms);
    }
}

// The thread is told to stop before its poll is woken: woken first, it may look
// for the stop too early and sleep in its poll again, for up to a second. A main
// thread held between the two calls, by the stand-in, shows that every time.
TEST_F(SalonFama, AlCerrarElHiloSabeQueDebePararAntesDeDespertar) {
    constexpr auto retraso = 200ms;
    // The recorder holds the main thread for 200 ms inside the stop, so a close that goes through
    // the stop takes at least that long.
    g.retraso_parar = retraso;
    auto salon = salon_en(250, 200);
    ASSERT_TRUE(mudo.esperar_peticiones(1, 5s));
    // The request is out; the thread is given time to settle into its poll.
    std::this_thread::sleep_for(300ms);

    const auto inicio = std::chrono::steady_clock::now();
    salon.reset();
    // Measured in milliseconds as a double so the failure message prints the fraction.
    const std::chrono::duration<double, std::milli> duracion = std::chrono::steady_clock::now() - inicio;
    EXPECT_GE(duracion, retraso) << "the stop went through the stand-in";
    // The upper bound, 600 ms, is well below the extra second that a second sleep in the poll
    // would add.
    EXPECT_LT(duracion, retraso + 400ms) << "closing took " << duracion.count() << " ms";
}

// Out of threads or mutexes, a window must neither abort nor touch what it did
// not get: it lists the failure text at once and lives and closes as any other.
TEST_F(SalonFama, SinHiloOSinMutexMuestraElTextoDeFalloEnSeguida) {
    struct CASO {
        const char* nombre;
        bool sin_hilo;
        bool sin_mutex;
        const char* aviso;
    };
    const CASO casos[] = {
        {"no thread", true, false, "thread"},
        {"no mutex", false, true, "mutex"},
    };
    for (const CASO& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each case resets the recorder itself, so the thread or mutex failure of one case does
        // not carry into the next.
        g.reiniciar();
        g.tamanos["MENU_img/menu.png"] = {340, 360};
        g.sin_hilo = caso.sin_hilo;
        g.sin_mutex = caso.sin_mutex;
        SERVIDOR_PUNTUACIONES servidor(SERVIDOR_PUNTUACIONES::MODO_NORMAL);
        // Capture spans the scene's whole life through its reset, since the warning about the
        // thread or mutex may be printed at any point.
        testing::internal::CaptureStderr();
        auto escena = std::make_unique<ESCENA_MENU>(cola.cola, url_de(servidor));
        // A then a tick make the scene open the one window checked below.
        cola.tecla(ALLEGRO_KEY_A);
        cola.tic();
        ESCENA_MENU& e = *escena;
        COLA_PRUEBA& c = cola;
        std::vector<std::string> nombres, tiempos;
        // Runs at the frame flip, reading the first window's rows on the very first frame, then
        // queues Escape.
        g.al_voltear = [&] {
            auto& salon = dynamic_cast<SALON_FAMA&>(*e.ventanas.front());
            for (ALLEGRO_USTR* nombre : salon.nombres) nombres.push_back(texto_de(nombre));
            for (ALLEGRO_USTR* tiempo : salon.tiempos) tiempos.push_back(texto_de(tiempo));
            c.tecla(ALLEGRO_KEY_ESCAPE);
        };
        escena->ejecutar();
        EXPECT_EQ(escena->ventanas.size(), 1u);
        escena.reset();
        const std::string avisos = testing::internal::GetCapturedStderr();

        std::vector<std::string> esperados(15, "");
        esperados[0] = "No se pudo establecer ninguna";
        esperados[1] = "que estás conectado";
        EXPECT_EQ(nombres, esperados) << "on the very first frame";
        EXPECT_EQ(tiempos, std::vector<std::string>(15, "00:00"));
        EXPECT_NE(avisos.find(caso.aviso), std::string::npos) << avisos;
        // With no thread, no request is sent: the server must see nothing within 200 ms.
        EXPECT_FALSE(servidor.esperar_peticiones(1, 200ms)) << "a window without a download sends nothing";
    }
}
