#ifndef VELMORA_CARGA_H
#define VELMORA_CARGA_H

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <cstdio>

// Loading of the menu's data files, shared by the scene, its fade and particles and
// the hall of fame window. A file that is missing or unreadable is reported here,
// once for each load of it, and then left as a null handle that every draw skips:
// the menu goes on without it.
class CARGA {
public:
    // Loaded as a memory bitmap and only then turned into a video bitmap: on a
    // damaged PNG Allegro's loader gives up halfway and leaves its half-made bitmap
    // behind, and one attached to the display makes al_destroy_display spin for
    // ever. The conversion takes the flags in force, linear filtering included.
    static ALLEGRO_BITMAP* imagen(const char* ruta) {
        const int banderas = al_get_new_bitmap_flags();
        al_set_new_bitmap_flags(banderas | ALLEGRO_MEMORY_BITMAP);
        ALLEGRO_BITMAP* imagen = al_load_bitmap(ruta);
        al_set_new_bitmap_flags(banderas);
        // Allegro's Windows loader (GDI+) does not check the decoder's status and
        // answers a damaged file with an empty bitmap; no PNG is empty.
        if (imagen && (al_get_bitmap_width(imagen) == 0 || al_get_bitmap_height(imagen) == 0)) {
            al_destroy_bitmap(imagen);
            imagen = nullptr;
        }
        if (!imagen) {
            std::fprintf(stderr, "velmora: cannot load image \"%s\"\n", ruta);
            return nullptr;
        }
        al_convert_bitmap(imagen);
        return imagen;
    }

    static ALLEGRO_FONT* fuente(const char* ruta, int tamano) {
        ALLEGRO_FONT* fuente = al_load_font(ruta, tamano, 0);
        if (!fuente) std::fprintf(stderr, "velmora: cannot load font \"%s\"\n", ruta);
        return fuente;
    }
};

#endif
