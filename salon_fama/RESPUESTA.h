#ifndef VELMORA_RESPUESTA_H
#define VELMORA_RESPUESTA_H

#include <array>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

// The score server's reply, read into the hall of fame's fifteen rows.
//
// The reply is up to thirty lines ending in line feeds: a player's name on each odd
// line and that player's time in whole seconds on the even line after it. Any
// bytes at all give fifteen rows; lines past the thirtieth are never read.
class RESPUESTA {
public:
    static constexpr int FILAS = 15;
    static constexpr std::size_t LARGO_LINEA = 49;

    explicit RESPUESTA(const std::string& texto) {
        std::size_t posicion = 0;
        for (int fila = 0; fila < FILAS; fila++) {
            nombres[fila] = nombre(leer_linea(texto, posicion));
            tiempos[fila] = tiempo(leer_linea(texto, posicion));
        }
    }

    std::array<std::string, FILAS> nombres;
    std::array<std::string, FILAS> tiempos;

private:
    // A line longer than the row can hold keeps its first bytes, never half of a
    // UTF-8 character, and the rest of that line is skipped: an over-long name
    // must not shift or wipe out the rows after it.
    static std::string leer_linea(const std::string& texto, std::size_t& posicion) {
        if (posicion >= texto.size()) return std::string();
        std::size_t fin = texto.find('\n', posicion);
        const std::size_t siguiente = fin == std::string::npos ? texto.size() : fin + 1;
        if (fin == std::string::npos) fin = texto.size();
        std::string linea = texto.substr(posicion, fin - posicion);
        posicion = siguiente;
        if (linea.size() > LARGO_LINEA) linea.resize(corte_utf8(linea));
        return linea;
    }

    static bool es_continuacion(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

    static std::size_t corte_utf8(const std::string& linea) {
        if (!es_continuacion(linea[LARGO_LINEA])) return LARGO_LINEA;
        std::size_t inicio = LARGO_LINEA;
        while (inicio > LARGO_LINEA - 3 && es_continuacion(linea[inicio - 1])) inicio--;
        const bool hay_cabeza = static_cast<unsigned char>(linea[inicio - 1]) >= 0xC0;
        return hay_cabeza ? inicio - 1 : LARGO_LINEA;
    }

    // A NUL ends the name; one carriage return left by CRLF line ends is dropped.
    static std::string nombre(const std::string& linea) {
        std::string texto(linea.c_str());
        if (!texto.empty() && texto.back() == '\r') texto.pop_back();
        return texto;
    }

    // Read as atoi would (white space, sign, digits, up to the first other byte),
    // but without its undefined overflow: clamped to the 32-bit range.
    static std::string tiempo(const std::string& linea) {
        long segundos = std::strtol(linea.c_str(), nullptr, 10);
        if (segundos > INT_MAX) segundos = INT_MAX;
        if (segundos <= 0) return "00:00";
        char texto[32];
        std::snprintf(texto, sizeof texto, "%02d:%02d", static_cast<int>(segundos / 60),
                      static_cast<int>(segundos % 60));
        return texto;
    }
};

#endif
