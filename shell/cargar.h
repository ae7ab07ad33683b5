#ifndef VELMORA_CARGAR_H
#define VELMORA_CARGAR_H

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <cstdio>

// A data file that is missing or unreadable is reported once, here, and then
// left as a null handle that every draw skips: the menu goes on without it.

inline ALLEGRO_BITMAP* cargar_imagen(const char* ruta) {
    ALLEGRO_BITMAP* imagen = al_load_bitmap(ruta);
    if (!imagen) std::fprintf(stderr, "velmora: cannot load image \"%s\"\n", ruta);
    return imagen;
}

inline ALLEGRO_FONT* cargar_fuente(const char* ruta, int tamano) {
    ALLEGRO_FONT* fuente = al_load_font(ruta, tamano, 0);
    if (!fuente) std::fprintf(stderr, "velmora: cannot load font \"%s\"\n", ruta);
    return fuente;
}

#endif
