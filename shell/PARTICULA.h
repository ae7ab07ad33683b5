/*
 * Animates one glowing strip for the menu, one step per call to dibujar. It first sits out retardo
 * + 1 calls. After that, each call moves it down half a pixel and raises every tint channel by
 * one. Once the strip has travelled its full run, it jumps back up to its starting height and its
 * tint returns to zero.
 */
#ifndef VELMORA_PARTICULA_H
#define VELMORA_PARTICULA_H

#include "shell/CARGA.h"

#include <allegro5/allegro.h>

#include <cstdint>

// A glowing strip that, after its start delay, slides down while it brightens and
// then jumps back up to start again.
class PARTICULA {
public:
    PARTICULA()
        : imagen(CARGA::imagen("menu_img/particula.png")), x(0.0f), y(0.0f), recorrido(30.0f),
          r(0), g(0), b(0), a(0), retardo(0), espera(0) {}

    ~PARTICULA() { al_destroy_bitmap(imagen); }

    PARTICULA(const PARTICULA&) = delete;
    PARTICULA& operator=(const PARTICULA&) = delete;

    void dibujar() {
        // With retardo 0 the strip skips just one call; with retardo 300 it skips 301.
        if (espera <= retardo) {
            espera++;
            return;
        }
        r++;
        g++;
        b++;
        a++;
        y = y + 0.5f;
        recorrido = recorrido + 0.5f;
        // The first run starts 30 into its travel, so it lasts 181 steps, after which y is lowered
        // by the full 120.5 to sit 30 above the start. Every later run takes 241 steps and returns
        // to that same height.
        if (recorrido > 120.0f) {
            y = y - recorrido;
            recorrido = 0.0f;
            // The tint is cleared before drawing, so the frame with the jump draws fully
            // transparent.
            r = g = b = a = 0;
        }
        if (imagen) {
            const ALLEGRO_COLOR tinte = al_map_rgba(static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                                    static_cast<unsigned char>(b), static_cast<unsigned char>(a));
            al_draw_tinted_scaled_bitmap(imagen, tinte, 0, 0, 160, 5, x, y, 160, 5, 0);
        }
    }

    ALLEGRO_BITMAP* imagen;
    float x;
    float y;
    float recorrido;
    std::int16_t r;
    std::int16_t g;
    std::int16_t b;
    std::int16_t a;
    std::int16_t retardo;
    std::int16_t espera;
};

#endif
