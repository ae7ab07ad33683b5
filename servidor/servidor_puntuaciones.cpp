/*
 * Starts the scores server for a chosen port and mode, then keeps it running until SIGTERM or
 * SIGINT arrives. Options come in "--port N" and "--mode NAME" pairs; if one is repeated, the last
 * one wins, and any bad or unpaired argument prints the usage text instead. The server is built
 * only after both signals are blocked, and the port it reports is printed on stdout. When a signal
 * arrives, the server object goes out of scope and the process exits with 0; a std::system_error
 * from the server gives exit status 1.
 */
#include "servidor/SERVIDOR_PUNTUACIONES.h"

#include <signal.h>

#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

struct NOMBRE_MODO {
    std::string_view nombre;
    SERVIDOR_PUNTUACIONES::MODO modo;
};

// The one table both for parsing --mode and for the list of modes printed by uso, so adding an
// entry here is enough for a new mode to show up in both.
constexpr NOMBRE_MODO MODOS[] = {
    {"normal", SERVIDOR_PUNTUACIONES::MODO_NORMAL},
    {"crlf", SERVIDOR_PUNTUACIONES::MODO_CRLF},
    {"chunked", SERVIDOR_PUNTUACIONES::MODO_TROCEADO},
    {"404", SERVIDOR_PUNTUACIONES::MODO_404},
    {"500", SERVIDOR_PUNTUACIONES::MODO_500},
    {"empty", SERVIDOR_PUNTUACIONES::MODO_VACIO},
    {"huge", SERVIDOR_PUNTUACIONES::MODO_ENORME},
    {"stall", SERVIDOR_PUNTUACIONES::MODO_ATASCADO},
    {"cut", SERVIDOR_PUNTUACIONES::MODO_CORTADO},
    {"trickle", SERVIDOR_PUNTUACIONES::MODO_GOTEO},
};

std::optional<SERVIDOR_PUNTUACIONES::MODO> leer_modo(std::string_view nombre) {
    for (const NOMBRE_MODO& entrada : MODOS) {
        if (entrada.nombre == nombre) return entrada.modo;
    }
    return std::nullopt;
}

// The whole text must parse as a number that fits in 16 bits: "8080" gives 8080, while "70000"
// (out of range), "80x" (trailing text), "" and "-1" all give nullopt.
std::optional<std::uint16_t> leer_puerto(std::string_view texto) {
    std::uint16_t puerto = 0;
    const auto [resto, error] = std::from_chars(texto.data(), texto.data() + texto.size(), puerto);
    if (error != std::errc() || resto != texto.data() + texto.size()) return std::nullopt;
    return puerto;
}

int uso() {
    std::cerr << "usage: servidor_puntuaciones [--port N] [--mode MODE]\nmodes:";
    for (const NOMBRE_MODO& entrada : MODOS) std::cerr << ' ' << entrada.nombre;
    std::cerr << '\n';
    // Status 2 marks a bad command line, kept apart from 1, which marks the server failing to
    // start.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint16_t puerto = 0;
    SERVIDOR_PUNTUACIONES::MODO modo = SERVIDOR_PUNTUACIONES::MODO_NORMAL;
    // Arguments are read two at a time, so a trailing option without its value ends in uso.
    for (int i = 1; i < argc; i += 2) {
        const std::string_view opcion = argv[i];
        if (i + 1 >= argc) return uso();
        const std::string_view valor = argv[i + 1];
        if (opcion == "--port") {
            const auto leido = leer_puerto(valor);
            if (!leido) return uso();
            puerto = *leido;
        } else if (opcion == "--mode") {
            const auto leido = leer_modo(valor);
            if (!leido) return uso();
            modo = *leido;
        } else {
            return uso();
        }
    }

    // Blocked before the server's thread exists, so that it inherits the mask and
    // the signals reach only sigwait below.
    sigset_t senales;
    sigemptyset(&senales);
    sigaddset(&senales, SIGTERM);
    sigaddset(&senales, SIGINT);
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);

    try {
        // The server stays alive for the whole try block, so it is destroyed only after sigwait
        // returns.
        SERVIDOR_PUNTUACIONES servidor(modo, puerto);
        std::cout << "port " << servidor.puerto() << std::endl;
        int senal = 0;
        sigwait(&senales, &senal);
    } catch (const std::system_error& error) {
        std::cerr << "servidor_puntuaciones: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
