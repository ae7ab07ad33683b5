// Paints the main menu's pictures at build time, so the repository carries source rather than binary art.
// Usage: generar_arte <run tree> <image list> <title font .ttf>

#include "arte/pinturas.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The build declares the listed files as its outputs, so a list that parts from the painters would leave
// a picture stale or missing without a word; it is refused before anything is painted.
std::vector<const CUADRO*> cuadros_de_la_lista(const std::filesystem::path& lista) {
    std::ifstream archivo(lista);
    if (!archivo) throw std::runtime_error("cannot read the image list " + lista.string());
    const std::string nombre = lista.string();
    std::vector<const CUADRO*> elegidos;
    std::string linea;
    while (std::getline(archivo, linea)) {
        std::erase(linea, '\r');
        if (linea.empty()) continue;
        const auto cuadro = std::ranges::find(cuadros(), linea, &CUADRO::ruta);
        if (cuadro == cuadros().end())
            throw std::runtime_error(nombre + " names \"" + linea + "\", which no painter makes");
        if (std::ranges::find(elegidos, &*cuadro) != elegidos.end())
            throw std::runtime_error(nombre + " names \"" + linea + "\" twice");
        elegidos.push_back(&*cuadro);
    }
    for (const CUADRO& cuadro : cuadros()) {
        if (std::ranges::find(elegidos, &cuadro) == elegidos.end())
            throw std::runtime_error(nombre + " leaves out \"" + cuadro.ruta + "\", which the generator paints");
    }
    return elegidos;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "generar_arte")
                  << " <run tree> <image list> <title font .ttf>\n";
        return 2;
    }
    if (!al_init() || !al_init_image_addon() || !al_init_primitives_addon() || !al_init_font_addon() ||
        !al_init_ttf_addon()) {
        std::cerr << "generar_arte: cannot start Allegro and its addons\n";
        return 1;
    }
    try {
        const std::filesystem::path arbol = argv[1];
        for (const CUADRO* cuadro : cuadros_de_la_lista(argv[2])) {
            const std::filesystem::path ruta = arbol / cuadro->ruta;
            std::filesystem::create_directories(ruta.parent_path());
            cuadro->pintar(argv[3]).guardar(ruta);
        }
    } catch (const std::exception& e) {
        std::cerr << "generar_arte: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
