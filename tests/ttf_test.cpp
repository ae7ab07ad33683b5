#include "salon_fama/RESPUESTA.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Against the real TrueType addon and the game's own font: Allegro's drawing of a
// code point above U+10FFFF never returns, so whatever a server sends, the names
// the parser makes of it must all measure and draw and come back.
TEST(FuenteReal, CadaNombreDeUnaRespuestaHostilSeMideYSeDibuja) {
    ASSERT_TRUE(al_init());
    al_init_font_addon();
    ASSERT_TRUE(al_init_ttf_addon());
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_FONT* fuente = al_load_font(VELMORA_FUENTE, 17, 0);
    ASSERT_NE(fuente, nullptr) << VELMORA_FUENTE;
    ALLEGRO_BITMAP* lienzo = al_create_bitmap(600, 30);
    ASSERT_NE(lienzo, nullptr);
    al_set_target_bitmap(lienzo);

    const std::vector<std::pair<const char*, std::string>> nombres = {
        {"U+110000", "A\xF4\x90\x80\x80" "B"},
        {"U+13FFFF", "\xF4\xBF\xBF\xBF"},
        {"five-byte form", "\xF8\x88\x80\x80\x80"},
        {"surrogate", "\xED\xA0\x80"},
        {"overlong", "\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF"},
        {"stray continuations", "\x80\xBF"},
        {"cut short", "\xE2\x82"},
        {"F5 to FF", "\xF5\xFE\xFF"},
        {"cut at 49 inside a broken form", std::string(47, 'a') + "\xF4\x90\x80\x80"},
        {"valid text", "Begoña \xE2\x82\xAC \xF0\x9F\x8C\xB4"},
    };

    // A draw that never returns would hang the suite: a watchdog ends it with a
    // message instead.
    std::atomic<bool> hecho = false;
    std::thread vigia([&hecho] {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!hecho && std::chrono::steady_clock::now() < limite) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!hecho) {
            std::fprintf(stderr, "measuring or drawing a parsed name never returned\n");
            std::_Exit(1);
        }
    });
    for (const auto& [caso, bytes] : nombres) {
        SCOPED_TRACE(caso);
        const RESPUESTA respuesta(bytes + "\n1\n");
        ALLEGRO_USTR* nombre = al_ustr_new_from_buffer(respuesta.nombres[0].data(), respuesta.nombres[0].size());
        EXPECT_GE(al_get_ustr_width(fuente, nombre), 0);
        al_draw_ustr(fuente, al_map_rgb(0, 0, 0), 10, 5, ALLEGRO_ALIGN_LEFT, nombre);
        al_ustr_free(nombre);
    }
    hecho = true;
    vigia.join();

    al_set_target_bitmap(nullptr);
    al_destroy_bitmap(lienzo);
    al_destroy_font(fuente);
}
