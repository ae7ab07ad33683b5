/*
 * Tests the menu scene through its public members, using a recorder of drawing calls (GRABADORA),
 * a queue the test posts events into (COLA_PRUEBA) and a local score server that hall of fame
 * windows can download from. Each test builds a fresh ESCENA_MENU. It drives the scene either tick
 * by tick with dibujar() or through the real loop with ejecutar(), then compares the recorded
 * calls, the scene's float state or a diary written by test windows. The recorder is reached
 * through GRABADORA::actual() everywhere, so tests that loop over cases reset it for each case.
 * Floats are compared exactly on purpose: the expected values pin the precision in which the scene
 * steps its animation.
 */
#include "servidor/SERVIDOR_PUNTUACIONES.h"
#include "shell/ESCENA_MENU.h"
#include "tests/COLA_PRUEBA.h"
#include "tests/GRABADORA.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window of the tests' own: it writes what it is asked into a shared diary
// and asks to close when told to.
class VENTANA_PRUEBA : public OBJETO {
public:
    // diario is held by reference, so the fixture's vector must outlive every window.
    // cerrar_al_dibujar becomes dibujar()'s answer, and a true answer is what makes the scene
    // remove the window.
    VENTANA_PRUEBA(std::string nombre_ventana, std::vector<std::string>& diario_comun, bool cerrar_al_dibujar = false)
        : nombre(std::move(nombre_ventana)), diario(diario_comun), cerrar(cerrar_al_dibujar) {}

    // Destruction is written both to the diary and to the recorder. Tests can then place a
    // window's removal among the scene's bitmap releases, and see which window goes first.
    ~VENTANA_PRUEBA() override {
        diario.push_back(nombre + " destruida");
        LLAMADA l;
        l.funcion = "ventana destruida";
        l.texto = nombre;
        GRABADORA::actual().llamadas.push_back(l);
    }

    // Logs the draw and returns the answer fixed at construction. A true answer gets the window
    // dropped in the same pass, as the pass-of-windows test checks.
    bool dibujar() override {
        diario.push_back(nombre + " dibuja");
        LLAMADA l;
        l.funcion = "ventana dibujada";
        l.texto = nombre;
        GRABADORA::actual().llamadas.push_back(l);
        return cerrar;
    }

    // Press and release are logged as "raton abajo" or "raton arriba" with the coordinates, e.g.
    // "A raton abajo 11,21".
    void pulsar_raton(bool pulsado, int x, int y) override {
        diario.push_back(nombre + " raton " + (pulsado ? "abajo " : "arriba ") + std::to_string(x) + "," +
                         std::to_string(y));
    }

    void mover_raton(int x, int y) override {
        diario.push_back(nombre + " mueve " + std::to_string(x) + "," + std::to_string(y));
    }

    // Keys are logged by their Allegro key code, so the "tecla 1", "tecla 19" and "tecla 59"
    // expected below are ALLEGRO_KEY_A, ALLEGRO_KEY_S and ALLEGRO_KEY_ESCAPE.
    void pulsar_tecla(int tecla) override { diario.push_back(nombre + " tecla " + std::to_string(tecla)); }

    std::string nombre;
    std::vector<std::string>& diario;
    bool cerrar;
};

// Members are built in declaration order (recorder reference, server, queue, diary), and the
// constructor body runs after them. Scenes are locals of the test bodies, so they die before the
// diary they write to.
class Escena : public ::testing::Test {
protected:
    // Clears whatever an earlier test left, before any scene exists; scenes record their image
    // loads as they are constructed.
    Escena() { GRABADORA::actual().reiniciar(); }

    // The scene reads its events from the test queue and downloads scores from the local server's
    // port under a fixed path.
    std::unique_ptr<ESCENA_MENU> nueva_escena() {
        return std::make_unique<ESCENA_MENU>(
            cola.cola, "http://127.0.0.1:" + std::to_string(servidor.puerto()) + "/script.php");
    }

    // Runs ticks 1 to n - 1 unrecorded, so that what is recorded is tick n alone.
    void hasta_tic(ESCENA_MENU& escena, int n) {
        // Recording is off for the earlier ticks and the log is emptied afterwards. For n = 1 the
        // loop does nothing and only the first tick's calls remain.
        g.grabar = false;
        for (int i = 1; i < n; i++) escena.dibujar();
        g.grabar = true;
        g.llamadas.clear();
        escena.dibujar();
    }

    // Runs the real loop over what the test posted; Escape ends it.
    void correr(ESCENA_MENU& escena) {
        // Escape is posted behind whatever the test queued, so every earlier event is handled
        // before the loop ends.
        cola.tecla(ALLEGRO_KEY_ESCAPE);
        escena.ejecutar();
    }

    void abrir(ESCENA_MENU& escena, const std::string& nombre, bool cerrar = false) {
        // The scene's list owns the window from here on; every window writes to the same fixture
        // diary.
        escena.ventanas.push_back(std::make_unique<VENTANA_PRUEBA>(nombre, diario, cerrar));
    }

    // A reference, so g and GRABADORA::actual() are one object; setting g.grabar or g.al_voltear
    // affects what the scene records.
    GRABADORA& g = GRABADORA::actual();
    // Key A opens real hall of fame windows, which download from here and nowhere else.
    SERVIDOR_PUNTUACIONES servidor{SERVIDOR_PUNTUACIONES::MODO_NORMAL};
    COLA_PRUEBA cola;
    std::vector<std::string> diario;
};

// Takes the fifth number of each record. For al_draw_tinted_rotated_bitmap that is the angle, as
// in {cx, cy, x, y, angle} below. at(4) throws on a shorter record instead of reading past it.
std::vector<float> angulos(const std::vector<LLAMADA>& dibujos) {
    std::vector<float> resultado;
    for (const LLAMADA& l : dibujos) resultado.push_back(l.numeros.at(4));
    return resultado;
}

// Starting angles of the 20 rays on the first tick, in steps of 0.314 carried in float. That is
// why 0.94200003f stands where 0.942 would be written.
const float DESPLAZAMIENTOS[20] = {0.0f,       0.314f,     0.628f,     0.94200003f, 1.256f,
                                   1.57f,      1.8840001f, 2.198f,     2.5119998f,  2.8259997f,
                                   3.1399996f, 3.4539995f, 3.7679994f, 4.0819993f,  4.3959994f,
                                   4.7099996f, 5.0239997f, 5.338f,     5.652f,      5.966f};

}  // namespace

// One tick draws from back to front: background, 20 rays, sea, clouds, trunks, branches, title,
// sand, then the open windows, and the fade last. Every entry's function, object, numbers and zero
// flags are compared in order.
TEST_F(Escena, UnTicDibujaLaPlayaDeAtrasHaciaDelante) {
    auto escena = nueva_escena();
    abrir(*escena, "ventana");
    hasta_tic(*escena, 1);

    struct ESPERADO {
        const void* objeto;
        std::string funcion;
        std::vector<float> numeros;
    };
    ESCENA_MENU& e = *escena;
    std::vector<ESPERADO> esperado = {{e.fondo, "al_draw_bitmap", {0, 0}}};
    for (float desplazamiento : DESPLAZAMIENTOS) {
        esperado.push_back({e.rayo, "al_draw_tinted_rotated_bitmap", {50, 555, 400, 345, desplazamiento}});
    }
    std::vector<ESPERADO> resto = {
        {e.mar, "al_draw_bitmap", {0, 487}},
        {e.nube_izq, "al_draw_bitmap", {-1, 150}},
        {e.nube_der, "al_draw_bitmap", {420, 130}},
        {e.nube_centro, "al_draw_bitmap", {0, 328}},
        {e.tronco_der, "al_draw_tinted_rotated_bitmap", {22.5f, 210, 665, 345, 0}},
        {e.tronco_medio, "al_draw_tinted_rotated_bitmap", {22.5f, 210, 530, 559, 0}},
        {e.tronco_izq, "al_draw_tinted_rotated_bitmap", {22.5f, 210, 120, 471, 0}},
        {e.rama_ext_der, "al_draw_tinted_rotated_bitmap", {157, 137, 640, 175, 0}},
        {e.rama_int_der, "al_draw_tinted_rotated_bitmap", {157, 137, 640, 175, 0}},
        {e.rama_ext_medio, "al_draw_tinted_rotated_bitmap", {157, 137, 565, 380, 0}},
        {e.rama_int_medio, "al_draw_tinted_rotated_bitmap", {100, 91, 510, 330, 0}},
        {e.rama_ext_izq, "al_draw_tinted_rotated_bitmap", {157, 137, 150, 300, 0}},
        {e.rama_int_izq, "al_draw_tinted_rotated_bitmap", {157, 137, 150, 300, 0}},
        {e.titulo, "al_draw_bitmap", {60, 0}},
        {e.arena, "al_draw_tinted_bitmap", {0, 538}},
        {nullptr, "ventana dibujada", {}},
        {e.fade.imagen, "al_draw_tinted_bitmap", {0, 0}},
    };
    esperado.insert(esperado.end(), resto.begin(), resto.end());

    // The sizes are checked first, so a missing or extra draw fails here and the loop never
    // indexes past the end.
    ASSERT_EQ(g.llamadas.size(), esperado.size());
    for (std::size_t i = 0; i < esperado.size(); i++) {
        SCOPED_TRACE("draw " + std::to_string(i));
        EXPECT_EQ(g.llamadas[i].funcion, esperado[i].funcion);
        // A null expected object marks the test window's record, which carries no bitmap, so only
        // its function name and empty numbers are compared.
        if (esperado[i].objeto) {
            EXPECT_EQ(g.llamadas[i].objeto, esperado[i].objeto);
        }
        EXPECT_EQ(g.llamadas[i].numeros, esperado[i].numeros);
        EXPECT_EQ(g.llamadas[i].flags, 0);
    }
}

// After the first tick, every ray's angle is its offset plus 0.01f: ray 0 goes from 0 to 0.01f,
// ray 19 from 5.966f to 5.966f + 0.01f.
TEST_F(Escena, LosRayosGiranDesdeSusDesplazamientosEnFloat) {
    auto escena = nueva_escena();
    hasta_tic(*escena, 1);
    EXPECT_EQ(angulos(g.dibujos_de(escena->rayo)),
              std::vector<float>(std::begin(DESPLAZAMIENTOS), std::end(DESPLAZAMIENTOS)));

    g.llamadas.clear();
    escena->dibujar();
    const std::vector<float> segundo = angulos(g.dibujos_de(escena->rayo));
    ASSERT_EQ(segundo.size(), 20u);
    EXPECT_EQ(segundo[0], 0.01f);
    EXPECT_EQ(segundo[1], 0.314f + 0.01f);
    EXPECT_EQ(segundo[19], 5.966f + 0.01f);
}

// Each step is taken in double and stored as float. Accumulating 0.01f in float
// instead drifts from these within five ticks.
TEST_F(Escena, ElAnguloDeLosRayosAvanzaEnPasosDeDobleGuardadosEnFloat) {
    // Expected angle_rayos after 1, 5, 50, 120 and 300 ticks; e.g. 300 ticks give 2.99999762f, not
    // 3. The while loop resumes at the last tick reached, so the checks are cumulative.
    const std::pair<int, float> tras_tics[] = {{1, 0.00999999978f}, {5, 0.0500000007f}, {50, 0.499999821f},
                                               {120, 1.19999921f}, {300, 2.99999762f}};
    auto escena = nueva_escena();
    // Only state is read here; with recording off, hundreds of ticks leave no log behind.
    g.grabar = false;
    int tic = 0;
    for (const auto& [tics, angulo] : tras_tics) {
        while (tic < tics) {
            escena->dibujar();
            tic++;
        }
        EXPECT_EQ(escena->angulo_rayos, angulo) << "after " << tics << " ticks";
    }
}

TEST_F(Escena, ElAnguloDeLosRayosNoSeReduceNuncaYSeDetieneEnFloat) {
    auto escena = nueva_escena();
    g.grabar = false;
    // 30 * 3600 = 108000 ticks of 0.01 land at 1080.7432f, not 1080, which shows the rounding
    // built up in float with no wrap-around.
    for (int tic = 0; tic < 30 * 3600; tic++) escena->dibujar();
    EXPECT_EQ(escena->angulo_rayos, 1080.7432f);

    // At 262144 (2^18), neighbouring floats lie 1/32 apart. Adding 0.01 rounds back to the same
    // value, so the angle stops there rather than being reduced.
    escena->angulo_rayos = 262144.0f;
    escena->dibujar();
    EXPECT_EQ(escena->angulo_rayos, 262144.0f);
}

// Over 100 recorded ticks, the right branch of each group gives the group's angle, and the left
// and middle branches must match it exactly.
TEST_F(Escena, LasRamasSeBalanceanConLosGirosDeSusVelocidadesFloat) {
    auto escena = nueva_escena();
    std::vector<float> interior, exterior;
    std::map<std::string, std::vector<int>> giros;
    bool sube_int = true, sube_ext = true;
    for (int tic = 1; tic <= 100; tic++) {
        g.llamadas.clear();
        escena->dibujar();
        interior.push_back(angulos(g.dibujos_de(escena->rama_int_der)).at(0));
        exterior.push_back(angulos(g.dibujos_de(escena->rama_ext_der)).at(0));
        EXPECT_EQ(angulos(g.dibujos_de(escena->rama_int_izq)).at(0), interior.back());
        EXPECT_EQ(angulos(g.dibujos_de(escena->rama_int_medio)).at(0), interior.back());
        EXPECT_EQ(angulos(g.dibujos_de(escena->rama_ext_izq)).at(0), exterior.back());
        EXPECT_EQ(angulos(g.dibujos_de(escena->rama_ext_medio)).at(0), exterior.back());
        // Compared with the previous tick's flag, starting from true, so each tick recorded in
        // giros is one at which the direction flipped.
        if (escena->sube_int != sube_int) giros["interior"].push_back(tic);
        if (escena->sube_ext != sube_ext) giros["exterior"].push_back(tic);
        sube_int = escena->sube_int;
        sube_ext = escena->sube_ext;
        // At tick 7 both speeds read 0.0070000007f, but only the inner group has turned. The outer
        // group turns one tick later, at 0.008f.
        if (tic == 7) {
            EXPECT_EQ(escena->vel_int, 0.0070000007f);
            EXPECT_FALSE(escena->sube_int);
            EXPECT_EQ(escena->vel_ext, 0.0070000007f);
            EXPECT_TRUE(escena->sube_ext);
        }
        if (tic == 8) {
            EXPECT_EQ(escena->vel_ext, 0.008f);
            EXPECT_FALSE(escena->sube_ext);
        }
    }
    // Inner turns come every 14 ticks from tick 7, outer turns every 16 from tick 8.
    EXPECT_EQ(giros["interior"], (std::vector<int>{7, 21, 35, 49, 63, 77, 91}));
    EXPECT_EQ(giros["exterior"], (std::vector<int>{8, 24, 40, 56, 72, 88}));

    // The steps grow by 0.001 a tick and then shrink back to 0. The inner angle therefore holds at
    // 0.049 on ticks 15 and 16, and the outer at 0.064 on ticks 17 and 18.
    const float interior_esperado[16] = {0,     0,     0.001f, 0.003f, 0.006f, 0.01f,  0.015f, 0.021f,
                                         0.028f, 0.034f, 0.039f, 0.043f, 0.046f, 0.048f, 0.049f, 0.049f};
    const float exterior_esperado[18] = {0,      0,      0.001f, 0.003f, 0.006f, 0.01f,  0.015f, 0.021f, 0.028f,
                                         0.036f, 0.043f, 0.049f, 0.054f, 0.058f, 0.061f, 0.063f, 0.064f, 0.064f};
    for (int i = 0; i < 16; i++) EXPECT_NEAR(interior[i], interior_esperado[i], 0.0005f) << "tick " << i + 1;
    for (int i = 0; i < 18; i++) EXPECT_NEAR(exterior[i], exterior_esperado[i], 0.0005f) << "tick " << i + 1;
    // The exact float at tick 15 and the exact zeros at tick 2 pin down what the tolerance above
    // would let through.
    EXPECT_EQ(interior[14], 0.049000002f);
    EXPECT_EQ(interior[1], 0.0f);
    EXPECT_EQ(exterior[1], 0.0f);
}

// Hundreds of ticks in, the state still holds the exact float values of steps
// taken in double: speeds stepped in float arithmetic part from them by then.
TEST_F(Escena, ElBalanceoGuardaSusValoresFloatExactosTrasCientosDeTics) {
    struct ESTADO {
        int tics;
        float angulo_int, vel_int, angulo_ext, vel_ext;
    };
    // States after 100, 200 and 300 ticks, matched exactly by all three branches of each group.
    // Speeds can be negative (-0.002 for the inner group at tick 100) while the angles stay at or
    // above 0.
    const ESTADO estados[] = {
        {100, 0.0480000265f, -0.00199999963f, 0.00600000285f, 0.00400000019f},
        {200, 0.00600005127f, 0.00400000019f, 0.0280000065f, 0.00800000038f},
        {300, 0.0340000801f, -0.00600000005f, 0.0540000051f, 0.00399999972f},
    };
    auto escena = nueva_escena();
    g.grabar = false;
    int tic = 0;
    for (const ESTADO& esperado : estados) {
        SCOPED_TRACE("after " + std::to_string(esperado.tics) + " ticks");
        while (tic < esperado.tics) {
            escena->dibujar();
            tic++;
        }
        for (float angulo : {escena->rama_int_izq_ang, escena->rama_int_medio_ang, escena->rama_int_der_ang}) {
            EXPECT_EQ(angulo, esperado.angulo_int);
        }
        for (float angulo : {escena->rama_ext_izq_ang, escena->rama_ext_medio_ang, escena->rama_ext_der_ang}) {
            EXPECT_EQ(angulo, esperado.angulo_ext);
        }
        EXPECT_EQ(escena->vel_int, esperado.vel_int);
        EXPECT_EQ(escena->vel_ext, esperado.vel_ext);
    }
}

// After 15 warm-up ticks, the outer group's angle, speed and direction are taken. They must come
// back every 32 ticks over 50 periods, which is two 16-tick turns. Both groups must stay at or
// above 0 on every tick.
TEST_F(Escena, LasRamasNuncaSeInclinanAlOtroLadoYElGrupoExteriorSeRepiteCada32Tics) {
    auto escena = nueva_escena();
    g.grabar = false;
    for (int tic = 1; tic < 16; tic++) escena->dibujar();
    const float angulo = escena->rama_ext_der_ang, velocidad = escena->vel_ext;
    const bool sube = escena->sube_ext;
    for (int tic = 16; tic < 16 + 32 * 50; tic++) {
        if ((tic - 16) % 32 == 0) {
            EXPECT_EQ(escena->rama_ext_der_ang, angulo) << "tick " << tic;
            EXPECT_EQ(escena->vel_ext, velocidad) << "tick " << tic;
            EXPECT_EQ(escena->sube_ext, sube) << "tick " << tic;
        }
        ASSERT_GE(escena->rama_int_der_ang, 0.0f) << "tick " << tic;
        ASSERT_GE(escena->rama_ext_der_ang, 0.0f) << "tick " << tic;
        escena->dibujar();
    }
}

// Each case names a particle, a tick, whether it is drawn, its y, and the one value all four tint
// channels share. E.g. particle 2 is hidden on tick 1, appears at 550.5 with tint 1, reaches y 640
// and tint 180 by tick 181, then jumps back to 520 with tint 0. Its next run ends at 640 with tint
// 240.
TEST_F(Escena, LasParticulasEsperanBajanSeIluminanYSaltan) {
    struct CASO {
        int particula;
        int tic;
        bool dibujada;
        float y;
        unsigned char tinte;
    };
    const CASO casos[] = {
        {2, 1, false, 0, 0},     {2, 2, true, 550.5f, 1},   {2, 181, true, 640, 180},
        {2, 182, true, 520, 0},  {2, 183, true, 520.5f, 1}, {2, 422, true, 640, 240},
        {2, 423, true, 520, 0},  {0, 301, false, 0, 0},     {0, 302, true, 520.5f, 1},
        {1, 121, false, 0, 0},   {1, 122, true, 500.5f, 1}, {3, 41, false, 0, 0},
        {3, 42, true, 500.5f, 1},
    };
    const float x_de[4] = {50, 200, 350, 600};
    auto escena = nueva_escena();
    // For each tick, the draws of each particle bitmap in particle order, looked up by case.tic
    // and then case.particula.
    std::map<int, std::vector<std::vector<LLAMADA>>> dibujos_por_tic;
    for (int tic = 1; tic <= 423; tic++) {
        g.llamadas.clear();
        escena->dibujar();
        for (const PARTICULA& p : escena->particulas) dibujos_por_tic[tic].push_back(g.dibujos_de(p.imagen));
    }
    for (const CASO& caso : casos) {
        SCOPED_TRACE("particle " + std::to_string(caso.particula) + " tick " + std::to_string(caso.tic));
        const std::vector<LLAMADA>& dibujos = dibujos_por_tic[caso.tic][caso.particula];
        if (!caso.dibujada) {
            EXPECT_TRUE(dibujos.empty());
            continue;
        }
        ASSERT_EQ(dibujos.size(), 1u);
        EXPECT_EQ(dibujos[0].funcion, "al_draw_tinted_scaled_bitmap");
        // The whole 160 x 5 bitmap is drawn at its own size, at the particle's fixed x and the
        // case's y.
        EXPECT_EQ(dibujos[0].numeros,
                  (std::vector<float>{0, 0, 160, 5, x_de[caso.particula], caso.y, 160, 5}));
        EXPECT_EQ(dibujos[0].r, caso.tinte);
        EXPECT_EQ(dibujos[0].g, caso.tinte);
        EXPECT_EQ(dibujos[0].b, caso.tinte);
        EXPECT_EQ(dibujos[0].a, caso.tinte);
    }
}

// Over 3000 ticks, every draw stays between 30 above and 90 below the particle's start; for
// particle 2 that is 520 to 640. Alpha never passes 240.
TEST_F(Escena, LasParticulasNoSalenDeSuRecorridoNiPasanDe240) {
    auto escena = nueva_escena();
    const float y_inicial[4] = {520, 500, 550, 500};
    for (int tic = 1; tic <= 3000; tic++) {
        g.llamadas.clear();
        escena->dibujar();
        for (int i = 0; i < 4; i++) {
            for (const LLAMADA& l : g.dibujos_de(escena->particulas[i].imagen)) {
                ASSERT_GE(l.numeros[5], y_inicial[i] - 30) << "particle " << i << " tick " << tic;
                ASSERT_LE(l.numeros[5], y_inicial[i] + 90) << "particle " << i << " tick " << tic;
                ASSERT_LE(l.a, 240) << "particle " << i << " tick " << tic;
            }
        }
    }
}

// The levels fall by 0.05 a tick from 1, computed in float, so tick 4 gives 0.84999996f. After 20
// draws the fade is no longer drawn and its counter stays at 20.
TEST_F(Escena, ElFundidoSeDibujaVeinteVecesConSusNivelesFloat) {
    const float niveles[20] = {1,           0.95f,       0.9f,        0.84999996f,  0.79999995f,
                               0.74999994f, 0.6999999f,  0.6499999f,  0.5999999f,   0.5499999f,
                               0.49999988f, 0.44999987f, 0.39999986f, 0.34999985f,  0.29999983f,
                               0.24999984f, 0.19999984f, 0.14999984f, 0.099999845f, 0.049999844f};
    auto escena = nueva_escena();
    for (int tic = 1; tic <= 25; tic++) {
        g.llamadas.clear();
        escena->dibujar();
        const std::vector<LLAMADA> dibujos = g.dibujos_de(escena->fade.imagen);
        if (tic > 20) {
            EXPECT_TRUE(dibujos.empty()) << "tick " << tic;
            EXPECT_EQ(escena->fade.contador, 20);
            continue;
        }
        ASSERT_EQ(dibujos.size(), 1u) << "tick " << tic;
        EXPECT_EQ(dibujos[0].numeros, (std::vector<float>{0, 0}));
        EXPECT_EQ(dibujos[0].rf, niveles[tic - 1]) << "tick " << tic;
        EXPECT_EQ(dibujos[0].gf, niveles[tic - 1]);
        EXPECT_EQ(dibujos[0].bf, niveles[tic - 1]);
        EXPECT_EQ(dibujos[0].af, niveles[tic - 1]) << "tick " << tic;
    }
}

// R and E step red by +5 and -5 modulo 256 (255 + 5 gives 4, 0 - 5 gives 251), G/F and B/V do the
// same for green and blue. Left lowers all four channels by 5 and pivot_y by 10, Right raises
// pivot_y by 10, and Up and Down move pivot_x by 5 and -5.
TEST_F(Escena, LasTeclasDeAjusteCambianTinteYPivote) {
    struct CASO {
        const char* nombre;
        std::int16_t r_inicial;
        std::vector<int> teclas;
        unsigned modificadores;
        int pivote_x, pivote_y;
        unsigned char r, g, b, a;
    };
    const CASO casos[] = {
        {"R at 255 wraps to 4", 255, {ALLEGRO_KEY_R}, 0, 50, 555, 4, 255, 255, 255},
        {"E at 0 wraps to 251", 0, {ALLEGRO_KEY_E}, 0, 50, 555, 251, 255, 255, 255},
        {"Left lowers all four", 255, {ALLEGRO_KEY_LEFT}, 0, 50, 545, 250, 250, 250, 250},
        {"Right leaves the tint", 255, {ALLEGRO_KEY_RIGHT}, 0, 50, 565, 255, 255, 255, 255},
        {"Up and Down move x", 255, {ALLEGRO_KEY_UP, ALLEGRO_KEY_UP, ALLEGRO_KEY_DOWN}, 0, 55, 555, 255, 255, 255, 255},
        {"G F B V", 255, {ALLEGRO_KEY_F, ALLEGRO_KEY_F, ALLEGRO_KEY_G, ALLEGRO_KEY_V}, 0, 50, 555, 255, 250, 250, 255},
        {"G and B wrap", 255, {ALLEGRO_KEY_G, ALLEGRO_KEY_B}, 0, 50, 555, 255, 4, 4, 255},
        {"Shift+R is R", 255, {ALLEGRO_KEY_R}, ALLEGRO_KEYMOD_SHIFT | ALLEGRO_KEYMOD_CAPSLOCK, 50, 555, 4, 255, 255, 255},
        {"other keys do nothing", 255, {ALLEGRO_KEY_Z, ALLEGRO_KEY_ENTER, ALLEGRO_KEY_SPACE}, 0, 50, 555, 255, 255, 255, 255},
    };
    for (const CASO& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        g.reiniciar();
        auto escena = nueva_escena();
        escena->tinte_r = caso.r_inicial;
        // Every key carries the case's modifiers, so Shift with Caps Lock must act exactly like a
        // bare R.
        for (int tecla : caso.teclas) cola.tecla(tecla, caso.modificadores);
        correr(*escena);
        EXPECT_EQ(escena->pivote_x, caso.pivote_x);
        EXPECT_EQ(escena->pivote_y, caso.pivote_y);

        g.llamadas.clear();
        escena->dibujar();
        std::vector<LLAMADA> tenidas = g.dibujos_de(escena->rayo);
        for (const void* capa : {static_cast<const void*>(escena->tronco_der), static_cast<const void*>(escena->rama_int_medio),
                                 static_cast<const void*>(escena->arena)}) {
            const std::vector<LLAMADA> dibujos = g.dibujos_de(capa);
            tenidas.insert(tenidas.end(), dibujos.begin(), dibujos.end());
        }
        // 20 rays plus one trunk, one branch and the sand make 23 tinted draws, and each must
        // carry the adjusted tint.
        ASSERT_EQ(tenidas.size(), 23u);
        for (const LLAMADA& l : tenidas) {
            EXPECT_EQ(l.r, caso.r);
            EXPECT_EQ(l.g, caso.g);
            EXPECT_EQ(l.b, caso.b);
            EXPECT_EQ(l.a, caso.a);
        }
        // The untinted layers must still use plain al_draw_bitmap whatever the keys changed.
        for (const void* capa : {static_cast<const void*>(escena->fondo), static_cast<const void*>(escena->mar),
                                 static_cast<const void*>(escena->nube_izq), static_cast<const void*>(escena->titulo)}) {
            EXPECT_EQ(g.dibujos_de(capa).at(0).funcion, "al_draw_bitmap");
        }
        // Ray 0 at angle 0 shows this dibujar is the scene's first tick, so running the loop over
        // keys alone drew no frame.
        EXPECT_EQ(angulos(g.dibujos_de(escena->rayo)).at(0), 0.0f) << "the keys drew no frame";
    }
}

// A KEY_DOWN and a KEY_UP for R leave red at 255: the adjustments respond only to the event type
// cola.tecla posts when none is given.
TEST_F(Escena, LaTeclaDeTeclaYSuSoltarNoHacenNada) {
    auto escena = nueva_escena();
    cola.tecla(ALLEGRO_KEY_R, 0, ALLEGRO_EVENT_KEY_DOWN);
    cola.tecla(ALLEGRO_KEY_R, 0, ALLEGRO_EVENT_KEY_UP);
    cola.tecla(ALLEGRO_KEY_ESCAPE, 0, ALLEGRO_EVENT_KEY_DOWN);
    correr(*escena);
    EXPECT_EQ(escena->tinte_r, 255);
}

// A tick draws only when nothing else waits behind it. Ticks in a row give one frame, a tick
// followed by a mouse move draws nothing, and a display close event neither draws nor ends the
// loop. A dropped tick never advances the angle.
TEST_F(Escena, UnTicConOtroEventoDetrasNoDibujaNada) {
    struct CASO {
        const char* nombre;
        std::vector<ALLEGRO_EVENT_TYPE> eventos;
        int cuadros;
    };
    const CASO casos[] = {
        {"a lone tick draws", {ALLEGRO_EVENT_TIMER}, 1},
        {"two ticks back to back draw once", {ALLEGRO_EVENT_TIMER, ALLEGRO_EVENT_TIMER}, 1},
        {"a tick with a mouse move behind is dropped", {ALLEGRO_EVENT_TIMER, ALLEGRO_EVENT_MOUSE_AXES}, 0},
        {"the close button is ignored", {ALLEGRO_EVENT_DISPLAY_CLOSE, ALLEGRO_EVENT_TIMER}, 1},
        {"five queued ticks draw once", {ALLEGRO_EVENT_TIMER, ALLEGRO_EVENT_TIMER, ALLEGRO_EVENT_TIMER,
                                          ALLEGRO_EVENT_TIMER, ALLEGRO_EVENT_TIMER}, 1},
    };
    for (const CASO& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        g.reiniciar();
        auto escena = nueva_escena();
        for (ALLEGRO_EVENT_TYPE tipo : caso.eventos) cola.enviar(tipo);
        // Escape goes in only once the queue has drained, so that it never stands behind a tick.
        COLA_PRUEBA& c = cola;
        // al_voltear runs at the flip, so Escape arrives after the frame. With no frame expected
        // there is never a flip, so Escape is posted at once instead.
        g.al_voltear = [&c] { c.tecla(ALLEGRO_KEY_ESCAPE); };
        if (caso.cuadros == 0) cola.tecla(ALLEGRO_KEY_ESCAPE);
        escena->ejecutar();
        EXPECT_EQ(g.de("al_flip_display").size(), static_cast<std::size_t>(caso.cuadros));
        EXPECT_EQ(g.dibujos_de(escena->fondo).size(), static_cast<std::size_t>(caso.cuadros));
        EXPECT_EQ(escena->angulo_rayos, caso.cuadros ? 0.01f : 0.0f) << "dropped ticks never catch up";
    }
}

// Each event reaches every window in list order before the next event is taken; the mouse-enter
// event reaches none. S reaches both windows as key 19, then empties the list, destroying A before
// B.
TEST_F(Escena, LaEntradaLlegaATodasLasVentanasEnOrdenYLaTeclaAntesQueALaEscena) {
    auto escena = nueva_escena();
    abrir(*escena, "A");
    abrir(*escena, "B");
    cola.raton(ALLEGRO_EVENT_MOUSE_AXES, 10, 20);
    cola.raton(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 11, 21, 2);
    cola.raton(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 12, 22, 3);
    cola.raton(ALLEGRO_EVENT_MOUSE_ENTER_DISPLAY, 13, 23);
    cola.tecla(ALLEGRO_KEY_S);
    correr(*escena);
    EXPECT_EQ(diario, (std::vector<std::string>{"A mueve 10,20", "B mueve 10,20", "A raton abajo 11,21",
                                                "B raton abajo 11,21", "A raton arriba 12,22", "B raton arriba 12,22",
                                                "A tecla 19", "B tecla 19", "A destruida", "B destruida"}));
    EXPECT_TRUE(escena->ventanas.empty());
}

// Escape reaches both windows and ends the loop before the queued tick, so nothing is flipped. The
// windows outlive the loop and go with the scene, B last.
TEST_F(Escena, EscapeLlegaALasVentanasYTerminaSinOtroCuadro) {
    auto escena = nueva_escena();
    abrir(*escena, "A");
    abrir(*escena, "B");
    cola.tecla(ALLEGRO_KEY_ESCAPE);
    cola.tic();
    escena->ejecutar();
    EXPECT_EQ(diario, (std::vector<std::string>{"A tecla 59", "B tecla 59"}));
    EXPECT_TRUE(g.de("al_flip_display").empty());
    escena.reset();
    EXPECT_EQ(diario.back(), "B destruida");
}

// dibujar_ventanas draws each window once in list order and destroys a closing one right after its
// draw, keeping the others' order; ".x.x" leaves 0 and 2.
TEST_F(Escena, LaPasadaDeVentanasDibujaCadaUnaUnaVezYQuitaLasQueCierran) {
    struct CASO {
        const char* cierran;  // one letter a window, 'x' for one that asks to close
        std::vector<std::string> quedan;
    };
    const CASO casos[] = {
        {"xx.", {"2"}},
        {"..x", {"0", "1"}},
        {"x", {}},
        {"...", {"0", "1", "2"}},
        {".x.x", {"0", "2"}},
    };
    for (const CASO& caso : casos) {
        SCOPED_TRACE(caso.cierran);
        g.reiniciar();
        diario.clear();
        auto escena = nueva_escena();
        const std::string patron = caso.cierran;
        for (std::size_t i = 0; i < patron.size(); i++) abrir(*escena, std::to_string(i), patron[i] == 'x');
        escena->dibujar_ventanas();

        std::vector<std::string> esperado;
        for (std::size_t i = 0; i < patron.size(); i++) {
            esperado.push_back(std::to_string(i) + " dibuja");
            if (patron[i] == 'x') esperado.push_back(std::to_string(i) + " destruida");
        }
        EXPECT_EQ(diario, esperado);
        std::vector<std::string> quedan;
        for (auto& ventana : escena->ventanas) quedan.push_back(static_cast<VENTANA_PRUEBA&>(*ventana).nombre);
        EXPECT_EQ(quedan, caso.quedan);
    }
}

TEST_F(Escena, LaTeclaSVaciaLaListaYSinVentanasNoHaceNada) {
    auto escena = nueva_escena();
    cola.tecla(ALLEGRO_KEY_S);
    correr(*escena);
    EXPECT_TRUE(escena->ventanas.empty());
}

// Two A presses and then a tick. The old window sees both keys, and each press adds a hall of
// fame. The first hall, open when the second A came, is drawn once more at the frame and then
// removed, leaving the old window and the newest hall.
TEST_F(Escena, LaTeclaAAnadeUnSalonQueReemplazaALosAbiertosEnElSiguienteCuadro) {
    auto escena = nueva_escena();
    abrir(*escena, "vieja");
    cola.tecla(ALLEGRO_KEY_A);
    cola.tecla(ALLEGRO_KEY_A);
    cola.tic();
    std::vector<OBJETO*> despues_del_cuadro;
    bool nueva_cerrada = true;
    std::size_t salones_dibujados = 0;
    ESCENA_MENU& e = *escena;
    COLA_PRUEBA& c = cola;
    // Runs at the flip, after the pass of windows. It records the survivors, whether the newest
    // hall has cerrar set and how many hall titles were drawn, then posts Escape.
    g.al_voltear = [&] {
        for (auto& ventana : e.ventanas) despues_del_cuadro.push_back(ventana.get());
        nueva_cerrada = dynamic_cast<SALON_FAMA&>(*e.ventanas.back()).cerrar;
        for (const LLAMADA& l : g.de("al_draw_text")) salones_dibujados += l.texto == "Salón de la Fama";
        c.tecla(ALLEGRO_KEY_ESCAPE);
    };
    escena->ejecutar();

    ASSERT_EQ(despues_del_cuadro.size(), 2u) << "the first hall of fame closed at the frame";
    EXPECT_NE(dynamic_cast<SALON_FAMA*>(despues_del_cuadro[1]), nullptr);
    EXPECT_FALSE(nueva_cerrada) << "a new window never sees the key that made it";
    EXPECT_EQ(salones_dibujados, 2u) << "the closing window is drawn once more";
    EXPECT_EQ(diario, (std::vector<std::string>{"vieja tecla 1", "vieja tecla 1", "vieja dibuja", "vieja tecla 59"}));
}

// Construction loads fade, the four particles and then 17 scene images (22 in all). Destruction
// releases the scene images in load order, then the windows, then the particles in reverse, and
// fade last: 17 + 2 + 4 + 1 = 24 records.
TEST_F(Escena, CargaLas22ImagenesYLasLiberaEnSuOrden) {
    const std::vector<std::string> escena_imagenes = {
        "MENU_img/sunray.png",
        "MENU_img/fondo_dia.png",
        "MENU_img/nube_izq_dia.png",
        "MENU_img/nube_der_dia.png",
        "MENU_img/arena.png",
        "MENU_img/mar_dia.png",
        "MENU_img/nube_centro_dia.png",
        "MENU_img/tronco_palm_derecha.png",
        "MENU_img/tronco_palm_medio.png",
        "MENU_img/tronco_palm_izq.png",
        "MENU_img/rama_ext_palmera_derecha.png",
        "MENU_img/rama_int_palmera_derecha.png",
        "MENU_img/rama_ext_palmera_medio.png",
        "MENU_img/rama_int_palmera_medio.png",
        "MENU_img/rama_ext_palmera_izquierda.png",
        "MENU_img/rama_int_palmera_izquierda.png",
        "MENU_img/velmora.png",
    };
    auto escena = nueva_escena();
    std::vector<std::string> cargas = {"imagenes/fade.png"};
    for (int i = 0; i < 4; i++) cargas.push_back("menu_img/particula.png");
    cargas.insert(cargas.end(), escena_imagenes.begin(), escena_imagenes.end());
    EXPECT_EQ(g.cargas(), cargas);

    std::vector<const void*> particulas;
    for (const PARTICULA& p : escena->particulas) particulas.push_back(p.imagen);
    EXPECT_EQ(std::set<const void*>(particulas.begin(), particulas.end()).size(), 4u) << "one bitmap each";
    const void* fade = escena->fade.imagen;

    abrir(*escena, "A");
    abrir(*escena, "B");
    g.llamadas.clear();
    escena.reset();
    std::vector<std::string> orden;
    std::vector<const void*> objetos;
    for (const LLAMADA& l : g.llamadas) {
        orden.push_back(l.funcion == "ventana destruida" ? "window " + l.texto : l.texto);
        objetos.push_back(l.objeto);
    }
    std::vector<std::string> esperado = escena_imagenes;
    esperado.insert(esperado.end(), {"window A", "window B"});
    for (int i = 0; i < 4; i++) esperado.push_back("menu_img/particula.png");
    esperado.push_back("imagenes/fade.png");
    EXPECT_EQ(orden, esperado);
    ASSERT_EQ(objetos.size(), 24u);
    EXPECT_EQ(std::vector<const void*>(objetos.begin() + 19, objetos.end()),
              (std::vector<const void*>{particulas[3], particulas[2], particulas[1], particulas[0], fade}));
    EXPECT_TRUE(g.rutas.empty()) << "every image released exactly once";
}

// A damaged PNG leaves Allegro's half-made bitmap behind, so every image is loaded
// into memory and only a good one becomes a video bitmap, with the flags that were
// in force before: the linear filtering set at start-up.
TEST_F(Escena, LasImagenesSeCarganEnMemoriaYSoloLasBuenasPasanAVideo) {
    // Each load must carry the start-up flags plus ALLEGRO_MEMORY_BITMAP, and each conversion the
    // start-up flags alone. The missing sea image is neither counted nor converted, which leaves
    // 21 of 22. The global flags are reset to 0 at the end because they outlive the test.
    const int lineal = ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR;
    al_set_new_bitmap_flags(lineal);
    g.faltan = {"MENU_img/mar_dia.png"};
    testing::internal::CaptureStderr();
    auto escena = nueva_escena();
    // The warning for the missing file is captured only to keep it out of the test output.
    testing::internal::GetCapturedStderr();

    std::vector<std::string> cargadas, convertidas;
    for (const LLAMADA& l : g.llamadas) {
        if (l.funcion == "al_load_bitmap") {
            EXPECT_EQ(l.flags, lineal | ALLEGRO_MEMORY_BITMAP) << l.texto;
            if (l.texto != "MENU_img/mar_dia.png") cargadas.push_back(l.texto);
        }
        if (l.funcion == "al_convert_bitmap") {
            EXPECT_EQ(l.flags, lineal) << l.texto;
            convertidas.push_back(l.texto);
        }
    }
    EXPECT_EQ(convertidas, cargadas);
    EXPECT_EQ(cargadas.size(), 21u);
    EXPECT_EQ(al_get_new_bitmap_flags(), lineal) << "the flags are given back";
    al_set_new_bitmap_flags(0);
}

// What Allegro's Windows loader makes of a damaged PNG: a bitmap with no pixels,
// which is as good as none and is reported like a missing file.
TEST_F(Escena, UnaImagenVaciaSeAvisaSeLiberaYSeSaltaComoUnaQueFalta) {
    // Zero width, zero height or both count as empty. Each is warned about once with the exact
    // message, left null, never converted and released at once, and the next tick draws nothing
    // with a null object.
    const std::pair<int, int> vacias[] = {{0, 0}, {0, 600}, {800, 0}};
    for (const auto& [ancho, alto] : vacias) {
        SCOPED_TRACE(std::to_string(ancho) + " x " + std::to_string(alto));
        g.reiniciar();
        g.tamanos["MENU_img/mar_dia.png"] = {ancho, alto};
        testing::internal::CaptureStderr();
        auto escena = nueva_escena();
        const std::string avisos = testing::internal::GetCapturedStderr();
        EXPECT_EQ(avisos, "velmora: cannot load image \"MENU_img/mar_dia.png\"\n");
        EXPECT_EQ(escena->mar, nullptr);
        for (const LLAMADA& l : g.de("al_convert_bitmap")) EXPECT_NE(l.texto, "MENU_img/mar_dia.png");
        const std::vector<std::string> liberadas = g.liberaciones();
        EXPECT_EQ(liberadas, std::vector<std::string>{"MENU_img/mar_dia.png"}) << "released at once";

        g.llamadas.clear();
        escena->dibujar();
        for (const LLAMADA& l : g.llamadas) EXPECT_NE(l.objeto, nullptr) << l.funcion;
    }
}

TEST_F(Escena, UnaImagenQueFaltaSeAvisaUnaVezYSeSalta) {
    // The sea, fade and particle images are all missing. The destruction count of 16 is the 17
    // scene images less the missing sea, with fade and the particles loading nothing to release.
    g.faltan = {"MENU_img/mar_dia.png", "imagenes/fade.png", "menu_img/particula.png"};
    testing::internal::CaptureStderr();
    auto escena = nueva_escena();
    const std::string avisos = testing::internal::GetCapturedStderr();
    // find and rfind agree only when the quoted path occurs exactly once in the warnings.
    EXPECT_EQ(avisos.find("\"MENU_img/mar_dia.png\""), avisos.rfind("\"MENU_img/mar_dia.png\""));
    EXPECT_NE(avisos.find("\"MENU_img/mar_dia.png\""), std::string::npos);
    EXPECT_NE(avisos.find("\"imagenes/fade.png\""), std::string::npos);

    g.llamadas.clear();
    for (int tic = 0; tic < 30; tic++) escena->dibujar();
    for (const LLAMADA& l : g.llamadas) EXPECT_NE(l.objeto, nullptr) << l.funcion;
    EXPECT_EQ(escena->fade.contador, 20) << "the fade still runs its course";
    EXPECT_EQ(g.dibujos_de(escena->fondo).size(), 30u);

    g.llamadas.clear();
    escena.reset();
    EXPECT_EQ(g.liberaciones().size(), 16u);
    EXPECT_TRUE(g.rutas.empty());
}
