#include "salon_fama/RESPUESTA.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Decodes code point by code point, independently of the parser's own table: every
// character must be the shortest form of a scalar value, U+10FFFF at most.
bool es_utf8(const std::string& texto) {
    for (std::size_t i = 0; i < texto.size();) {
        const unsigned char primero = static_cast<unsigned char>(texto[i]);
        const std::size_t largo = primero < 0x80 ? 1 : primero >> 5 == 0x6 ? 2 : primero >> 4 == 0xE ? 3
                                  : primero >> 3 == 0x1E ? 4 : 0;
        if (largo == 0 || i + largo > texto.size()) return false;
        std::uint32_t punto = largo == 1 ? primero : primero & (0x7F >> largo);
        for (std::size_t k = 1; k < largo; k++) {
            const unsigned char siguiente = static_cast<unsigned char>(texto[i + k]);
            if (siguiente >> 6 != 0x2) return false;
            punto = punto << 6 | (siguiente & 0x3F);
        }
        const std::uint32_t menor[] = {0, 0, 0x80, 0x800, 0x10000};
        if (punto < menor[largo] || punto > 0x10FFFF || (punto >= 0xD800 && punto <= 0xDFFF)) return false;
        i += largo;
    }
    return true;
}

}  // namespace

// Beyond not crashing, every row must stay within what the window can show and
// draw: names short enough, without NUL, and well-formed UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    const RESPUESTA respuesta(std::string(reinterpret_cast<const char*>(datos), tamano));
    for (int fila = 0; fila < RESPUESTA::FILAS; fila++) {
        const std::string& nombre = respuesta.nombres[fila];
        const std::string& tiempo = respuesta.tiempos[fila];
        if (nombre.size() > RESPUESTA::LARGO_LINEA || nombre.find('\0') != std::string::npos) std::abort();
        if (!es_utf8(nombre)) std::abort();
        if (tiempo.size() < 5 || tiempo.find(':') != tiempo.size() - 3) std::abort();
    }
    return 0;
}
