#ifndef VELMORA_RESPUESTA_H
#define VELMORA_RESPUESTA_H

#include <array>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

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
        return solo_utf8(texto);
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

    // The name is drawn as UTF-8, and Allegro's TrueType drawing never returns from
    // some invalid forms (a code point above U+10FFFF): whatever in the bytes is not
    // well-formed UTF-8 is dropped, one ill-formed sequence at a time, and the rest
    // is kept as it came.
    static std::string solo_utf8(const std::string& bytes) {
        std::string limpio;
        for (std::size_t i = 0; i < bytes.size();) {
            const auto [largo, bien_formada] = secuencia(bytes, i);
            if (bien_formada) limpio.append(bytes, i, largo);
            i += largo;
        }
        return limpio;
    }

    // The second byte's range depends on the lead byte: that is what rules out
    // overlong forms (E0 80-9F, F0 80-8F), surrogates (ED A0-BF) and code points
    // past U+10FFFF (F4 90-BF); C0, C1 and F5-FF never lead.
    struct FORMA {
        unsigned char primero_desde, primero_hasta, segundo_desde, segundo_hasta;
        std::size_t largo;
    };

    static constexpr FORMA FORMAS[] = {
        {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
        {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
        {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };

    // The sequence that starts at i: how many bytes it spans and whether they make
    // one well-formed character. An ill-formed one spans its lead byte and the
    // continuation bytes that still fitted, so the byte that broke it is read afresh.
    static std::pair<std::size_t, bool> secuencia(const std::string& bytes, std::size_t i) {
        const unsigned char primero = byte_en(bytes, i);
        if (primero < 0x80) return {1, true};
        for (const FORMA& forma : FORMAS) {
            if (primero < forma.primero_desde || primero > forma.primero_hasta) continue;
            const unsigned char segundo = byte_en(bytes, i + 1);
            if (segundo < forma.segundo_desde || segundo > forma.segundo_hasta) return {1, false};
            std::size_t k = 2;
            while (k < forma.largo && es_continuacion(static_cast<char>(byte_en(bytes, i + k)))) k++;
            return {k, k == forma.largo};
        }
        return {1, false};
    }

    // Past the end reads as NUL, which no multi-byte form accepts.
    static unsigned char byte_en(const std::string& bytes, std::size_t i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
    }
};

#endif
