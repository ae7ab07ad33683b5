#include "salon_fama/RESPUESTA.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Beyond not crashing, every row must stay within what the window can show.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    const RESPUESTA respuesta(std::string(reinterpret_cast<const char*>(datos), tamano));
    for (int fila = 0; fila < RESPUESTA::FILAS; fila++) {
        const std::string& nombre = respuesta.nombres[fila];
        const std::string& tiempo = respuesta.tiempos[fila];
        if (nombre.size() > RESPUESTA::LARGO_LINEA || nombre.find('\0') != std::string::npos) std::abort();
        if (tiempo.size() < 5 || tiempo.find(':') != tiempo.size() - 3) std::abort();
    }
    return 0;
}
