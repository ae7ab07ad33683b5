// Paints the main menu's pictures at build time, so the repository carries source rather than binary art.
// Usage: generar_arte <run tree> <title font .ttf>

#include "arte/pinturas.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "generar_arte") << " <run tree> <title font .ttf>\n";
        return 2;
    }
    if (!al_init() || !al_init_image_addon() || !al_init_primitives_addon() || !al_init_font_addon() ||
        !al_init_ttf_addon()) {
        std::cerr << "generar_arte: cannot start Allegro and its addons\n";
        return 1;
    }
    try {
        const std::filesystem::path arbol = argv[1];
        for (const CUADRO& cuadro : cuadros()) {
            const std::filesystem::path ruta = arbol / cuadro.ruta;
            std::filesystem::create_directories(ruta.parent_path());
            cuadro.pintar(argv[2]).guardar(ruta);
        }
    } catch (const std::exception& e) {
        std::cerr << "generar_arte: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
