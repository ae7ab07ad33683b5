#ifndef VELMORA_FADE_H
#define VELMORA_FADE_H

#include "shell/CARGA.h"

#include <allegro5/allegro.h>

#include <cstdint>

// The overlay that fades the scene in over its first twenty drawn frames.
class FADE {
public:
    FADE() : imagen(CARGA::imagen("imagenes/fade.png")), contador(0), alfa(1.0f) {}

    virtual ~FADE() { al_destroy_bitmap(imagen); }

    FADE(const FADE&) = delete;
    FADE& operator=(const FADE&) = delete;

    void dibujar() {
        if (contador > 19) return;
        if (imagen) al_draw_tinted_bitmap(imagen, al_map_rgba_f(alfa, alfa, alfa, alfa), 0, 0, 0);
        // Stepped in double and stored as float: the twenty levels drawn are those
        // float values (0.84999996, ...), not exact twentieths.
        alfa = static_cast<float>(alfa - 0.05);
        contador++;
    }

    ALLEGRO_BITMAP* imagen;
    std::int16_t contador;
    float alfa;
};

#endif
