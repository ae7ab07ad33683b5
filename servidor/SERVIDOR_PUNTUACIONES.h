/*
 * Runs a loopback HTTP server on one background thread that answers each complete request with a
 * reply chosen by the mode, and records every request for tests to inspect. The constructor opens
 * the listening socket and a wake-up pipe, then starts the thread running atender. That thread
 * polls the pipe, the listener and each connection. recibir gathers request bytes until analizar
 * calls them complete, then loads the reply. enviar sends it, with rellenar generating more for
 * the huge and trickle modes. The destructor writes to the pipe, which ends the loop, and then
 * joins the thread.
 */
#ifndef VELMORA_SERVIDOR_PUNTUACIONES_H
#define VELMORA_SERVIDOR_PUNTUACIONES_H

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// A stand-in for the score server's script, so that the hall of fame can be tried
// and tested without the real one. Every request gets the same canned reply, good or
// broken as the mode says, and the raw bytes of every request are kept so that a
// test can see exactly what the game sent.
//
// One thread serves every connection through poll, so several windows downloading
// at once each get their own reply and destruction has a single thread to stop.
class SERVIDOR_PUNTUACIONES {
public:
    // Each mode picks a reply in respuesta. CORTADO promises the whole list in Content-Length but
    // sends a short prefix and closes. ATASCADO sends nothing and holds the line open. GOTEO sends
    // the list one byte per period. ENORME's body is generated block by block.
    enum MODO {
        MODO_NORMAL,
        MODO_CRLF,
        MODO_TROCEADO,
        MODO_404,
        MODO_500,
        MODO_VACIO,
        MODO_ENORME,
        MODO_ATASCADO,
        MODO_CORTADO,
        MODO_GOTEO,
    };

    // Fifteen name and time pairs with times rising in whole seconds. The window shows 95 as
    // 01:35. Several names carry non-ASCII letters, so their UTF-8 must pass through intact.
    static constexpr std::string_view LISTA =
        "Begoña\n95\n"
        "Martín\n118\n"
        "Carmen\n131\n"
        "Javier\n147\n"
        "Pilar\n162\n"
        "Rodrigo\n178\n"
        "Marta\n203\n"
        "Sergio\n215\n"
        "Elena\n236\n"
        "Pablo\n254\n"
        "Raquel\n281\n"
        "Diego\n307\n"
        "Nuria\n342\n"
        "Alberto\n389\n"
        "Rosa\n455\n";

    // Error pages shaped like a list, so that a window which shows whatever body
    // arrives visibly shows these.
    static constexpr std::string_view CUERPO_404 = "NO ENCONTRADO\n404\n";
    static constexpr std::string_view CUERPO_500 = "ERROR DEL SERVIDOR\n500\n";

    // Five bytes against a Content-Length of the whole list. The body breaks off inside the first
    // time line, and the connection then closes.
    static constexpr std::string_view PRINCIPIO_CORTADO = "ANA\n7";

    // Fixed-width rows, so the huge reply's Content-Length is known before a byte
    // of it is generated; about 8 MB, far past what the game keeps.
    static constexpr std::size_t BYTES_FILA_ENORME = 24;
    // 350000 rows of 24 bytes make 8,400,000 body bytes, far past the 64 KiB the download keeps.
    static constexpr std::size_t FILAS_ENORMES = 350000;

    // The trickled list comes a byte at a time at this pace: slow enough to outlast a
    // short limit on the whole transfer, yet never silent long enough to look stalled.
    static constexpr std::chrono::milliseconds PERIODO_GOTEO{100};

    // Public so a test can predict the body. Row 0 is "Jugador 0000001\n0000060\n", and row n
    // names player n+1 with time 60+n.
    static std::string fila_enorme(std::size_t fila) {
        std::string texto(BYTES_FILA_ENORME, '\0');
        escribir_fila_enorme(texto.data(), fila);
        return texto;
    }

    // Throws std::system_error when the port cannot be taken.
    explicit SERVIDOR_PUNTUACIONES(MODO modo, std::uint16_t puerto = 0)
        : modo(modo), escucha(abrir_escucha(puerto)), aviso(abrir_aviso()),
          numero_puerto(puerto_de(escucha)), peticiones_recibidas(), cerrojo(), cambio(),
          hilo([this] { atender(); }) {}

    // The byte wakes poll in atender, which sees the pipe readable and returns. The write is
    // retried only if a signal interrupted it. Open connections close as the thread's vector is
    // destroyed before the join returns.
    ~SERVIDOR_PUNTUACIONES() {
        const char uno = 1;
        while (write(aviso.escritura.fd(), &uno, 1) < 0 && errno == EINTR) {
        }
        hilo.join();
    }

    SERVIDOR_PUNTUACIONES(const SERVIDOR_PUNTUACIONES&) = delete;
    SERVIDOR_PUNTUACIONES& operator=(const SERVIDOR_PUNTUACIONES&) = delete;

    // The port actually bound, which the kernel picks when the constructor was given 0.
    std::uint16_t puerto() const { return numero_puerto; }

    // Every whole request so far, headers and body, in order of arrival.
    std::vector<std::string> peticiones() const {
        // Copied under the lock, since the serving thread appends concurrently.
        std::lock_guard<std::mutex> bloqueo(cerrojo);
        return peticiones_recibidas;
    }

    // True as soon as at least cuantas requests are recorded, including ones that arrived before
    // the call. False if plazo passes first. The predicate form also rides out spurious wake-ups.
    bool esperar_peticiones(std::size_t cuantas, std::chrono::milliseconds plazo) const {
        std::unique_lock<std::mutex> bloqueo(cerrojo);
        return cambio.wait_for(bloqueo, plazo,
                               [&] { return peticiones_recibidas.size() >= cuantas; });
    }

private:
    // Owns one file descriptor and closes it on destruction; -1 means none. Move assignment swaps,
    // so the descriptor it held is closed later by the source's destructor.
    class DESCRIPTOR {
    public:
        explicit DESCRIPTOR(int numero) : numero(numero) {}
        DESCRIPTOR(DESCRIPTOR&& otro) noexcept : numero(std::exchange(otro.numero, -1)) {}
        DESCRIPTOR& operator=(DESCRIPTOR&& otro) noexcept {
            std::swap(numero, otro.numero);
            return *this;
        }
        ~DESCRIPTOR() {
            if (numero >= 0) close(numero);
        }
        int fd() const { return numero; }

    private:
        int numero;
    };

    struct AVISO {
        DESCRIPTOR lectura;
        DESCRIPTOR escritura;
    };

    // Per-client state. entrada gathers request bytes. salida is the block now being sent, and
    // enviados is how much of it has gone. siguiente_fila and goteados track progress through the
    // huge and trickled bodies. limite is fixed at accept time.
    struct CONEXION {
        explicit CONEXION(DESCRIPTOR fd)
            : fd(std::move(fd)), limite(std::chrono::steady_clock::now() + PLAZO_CONEXION) {}
        DESCRIPTOR fd;
        std::chrono::steady_clock::time_point limite;
        std::string entrada;
        std::string salida;
        std::size_t enviados = 0;
        std::size_t siguiente_fila = 0;
        std::size_t goteados = 0;
        std::chrono::steady_clock::time_point siguiente_gota;
        bool respondida = false;
        bool terminada = false;
    };

    enum ESTADO_PETICION { PETICION_INCOMPLETA, PETICION_COMPLETA, PETICION_INVALIDA };

    struct ANALISIS {
        ESTADO_PETICION estado;
        // Length of the whole request, headers and body. It is meaningful only when the request is
        // complete.
        std::size_t bytes;
    };

    // Bounds on what a client may make this server hold or wait for; a stalled
    // reply is exempt from the time limit, since holding the line open is its point.
    static constexpr std::size_t MAXIMO_CONEXIONES = 64;
    static constexpr std::size_t MAXIMO_CABECERAS = 16 * 1024;
    static constexpr std::size_t MAXIMO_CUERPO = 64 * 1024;
    static constexpr std::chrono::seconds PLAZO_CONEXION{30};
    static constexpr int ESPERA_POLL_MS = 1000;
    // Caps sends per poll round, so one fast reader cannot keep the loop from serving others.
    static constexpr std::size_t ENVIOS_POR_TURNO = 16;
    // 4096 rows of 24 bytes make a 98,304-byte block.
    static constexpr std::size_t FILAS_POR_BLOQUE = 4096;
    // A full chunk of 10 bytes gets the size line "a", and the list's final chunk is shorter.
    static constexpr std::size_t BYTES_TROZO = 10;

    // In place and without allocating, as the huge reply writes millions of these.
    static void escribir_fila_enorme(char* destino, std::size_t fila) {
        // Two seven-digit fields, at offsets 8 and 16.
        constexpr std::string_view MOLDE = "Jugador 0000000\n0000000\n";
        static_assert(MOLDE.size() == BYTES_FILA_ENORME);
        std::copy(MOLDE.begin(), MOLDE.end(), destino);
        escribir_cifras(destino + 8, fila + 1);
        escribir_cifras(destino + 16, 60 + fila);
    }

    // Writes the low seven decimal digits right to left, zero-padded; higher digits are dropped.
    // For example, 350059 becomes "0350059".
    static void escribir_cifras(char* siete, std::size_t numero) {
        for (int i = 6; i >= 0; --i, numero /= 10) siete[i] = static_cast<char>('0' + numero % 10);
    }

    static std::system_error error_sistema(const char* que) {
        return std::system_error(errno, std::generic_category(), que);
    }

    // Bound to loopback only. It is non-blocking, so aceptar's loop stops when accept4 finds no
    // one waiting. The SO_REUSEADDR result is not checked.
    static DESCRIPTOR abrir_escucha(std::uint16_t puerto) {
        DESCRIPTOR escucha(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (escucha.fd() < 0) throw error_sistema("socket");
        const int si = 1;
        setsockopt(escucha.fd(), SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
        sockaddr_in direccion{};
        direccion.sin_family = AF_INET;
        direccion.sin_port = htons(puerto);
        direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(escucha.fd(), reinterpret_cast<const sockaddr*>(&direccion), sizeof direccion) < 0)
            throw error_sistema("bind");
        if (listen(escucha.fd(), SOMAXCONN) < 0) throw error_sistema("listen");
        return escucha;
    }

    // The read end is polled by atender, and the write end is used only by the destructor.
    static AVISO abrir_aviso() {
        int extremos[2];
        if (pipe2(extremos, O_CLOEXEC | O_NONBLOCK) < 0) throw error_sistema("pipe2");
        return AVISO{DESCRIPTOR(extremos[0]), DESCRIPTOR(extremos[1])};
    }

    static std::uint16_t puerto_de(const DESCRIPTOR& escucha) {
        sockaddr_in direccion{};
        socklen_t largo = sizeof direccion;
        if (getsockname(escucha.fd(), reinterpret_cast<sockaddr*>(&direccion), &largo) < 0)
            throw error_sistema("getsockname");
        return ntohs(direccion.sin_port);
    }

    // ASCII case-insensitive, and the lengths must match.
    static bool mismo_nombre(std::string_view a, std::string_view b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) ==
                   std::tolower(static_cast<unsigned char>(y));
        });
    }

    // A value of only blanks gives an empty view.
    static std::string_view recortar(std::string_view texto) {
        const auto primero = texto.find_first_not_of(" \t");
        if (primero == std::string_view::npos) return {};
        return texto.substr(primero, texto.find_last_not_of(" \t") - primero + 1);
    }

    // Headers end at the first blank line; without one, more than 16 KiB is invalid. The request
    // line is skipped, since fields start after the first CRLF. Each Content-Length must be plain
    // digits no larger than 64 KiB, and the last one wins; if none is given, there is no body. For
    // example, a blank line at 100 and a length of 24 give a total of 128.
    static ANALISIS analizar(std::string_view entrada) {
        const auto fin = entrada.find("\r\n\r\n");
        if (fin == std::string_view::npos) {
            return {entrada.size() > MAXIMO_CABECERAS ? PETICION_INVALIDA : PETICION_INCOMPLETA, 0};
        }
        if (fin > MAXIMO_CABECERAS) return {PETICION_INVALIDA, 0};
        std::size_t cuerpo = 0;
        const std::string_view cabeceras = entrada.substr(0, fin);
        for (std::size_t linea = cabeceras.find("\r\n"); linea != std::string_view::npos;) {
            const std::size_t inicio = linea + 2;
            linea = cabeceras.find("\r\n", inicio);
            // The last field has no CRLF after it, so linea becomes npos and substr takes the
            // rest.
            const std::string_view campo = cabeceras.substr(inicio, linea - inicio);
            const auto dos_puntos = campo.find(':');
            if (dos_puntos == std::string_view::npos ||
                !mismo_nombre(campo.substr(0, dos_puntos), "Content-Length"))
                continue;
            const std::string_view valor = recortar(campo.substr(dos_puntos + 1));
            const auto [resto, error] = std::from_chars(valor.data(), valor.data() + valor.size(), cuerpo);
            if (error != std::errc() || resto != valor.data() + valor.size() || cuerpo > MAXIMO_CUERPO)
                return {PETICION_INVALIDA, 0};
        }
        const std::size_t total = fin + 4 + cuerpo;
        return {entrada.size() >= total ? PETICION_COMPLETA : PETICION_INCOMPLETA, total};
    }

    // longitud must bring its own CRLF; it is either a Content-Length or a Transfer-Encoding line.
    static std::string cabecera(std::string_view estado, std::string_view longitud) {
        std::string texto = "HTTP/1.1 ";
        texto.append(estado);
        texto.append("\r\nContent-Type: text/plain; charset=utf-8\r\n");
        texto.append(longitud);
        texto.append("Connection: close\r\n\r\n");
        return texto;
    }

    static std::string longitud(std::size_t bytes) {
        return "Content-Length: " + std::to_string(bytes) + "\r\n";
    }

    static std::string con_cuerpo(std::string_view estado, std::string_view cuerpo) {
        return cabecera(estado, longitud(cuerpo.size())).append(cuerpo);
    }

    // Puts a CR before every LF, so the list's thirty lines grow by thirty bytes.
    static std::string con_crlf(std::string_view texto) {
        std::string resultado;
        for (const char c : texto) {
            if (c == '\n') resultado.push_back('\r');
            resultado.push_back(c);
        }
        return resultado;
    }

    // Small chunks whose size needs a hex digit, so that a client reading the size
    // as decimal, or ignoring chunking, garbles the list.
    static std::string troceado(std::string_view cuerpo) {
        std::string resultado;
        for (std::size_t inicio = 0; inicio < cuerpo.size(); inicio += BYTES_TROZO) {
            const std::string_view trozo = cuerpo.substr(inicio, BYTES_TROZO);
            char cifras[16];
            // Base 16, so 10 is written "a".
            const auto fin = std::to_chars(cifras, cifras + sizeof cifras, trozo.size(), 16).ptr;
            resultado.append(cifras, fin).append("\r\n").append(trozo).append("\r\n");
        }
        // The zero-size chunk and an empty trailer end the body.
        return resultado.append("0\r\n\r\n");
    }

    // Loaded into salida once a request completes. ENORME and GOTEO return only headers, since
    // rellenar produces their bodies later; ATASCADO returns nothing.
    std::string respuesta() const {
        switch (modo) {
        case MODO_NORMAL: return con_cuerpo("200 OK", LISTA);
        case MODO_CRLF: return con_cuerpo("200 OK", con_crlf(LISTA));
        case MODO_TROCEADO:
            return cabecera("200 OK", "Transfer-Encoding: chunked\r\n") + troceado(LISTA);
        case MODO_404: return con_cuerpo("404 Not Found", CUERPO_404);
        case MODO_500: return con_cuerpo("500 Internal Server Error", CUERPO_500);
        case MODO_VACIO: return con_cuerpo("200 OK", "");
        case MODO_ENORME: return cabecera("200 OK", longitud(FILAS_ENORMES * BYTES_FILA_ENORME));
        case MODO_ATASCADO: return {};
        case MODO_CORTADO:
            return cabecera("200 OK", longitud(LISTA.size())).append(PRINCIPIO_CORTADO);
        case MODO_GOTEO: return cabecera("200 OK", longitud(LISTA.size()));
        }
        return {};
    }

    // A trickle between two drops has nothing to send, yet its end is not reached.
    bool esperando_gota(const CONEXION& conexion, std::chrono::steady_clock::time_point ahora) const {
        return modo == MODO_GOTEO && conexion.enviados == conexion.salida.size() &&
               conexion.goteados < LISTA.size() && ahora < conexion.siguiente_gota;
    }

    short sucesos_esperados(const CONEXION& conexion, std::chrono::steady_clock::time_point ahora) const {
        // Until the reply is set, only reading matters. A stalled reply keeps reading so that a
        // peer's close is noticed. Between drops, asking for POLLOUT would spin, as the socket
        // stays writable.
        if (!conexion.respondida || modo == MODO_ATASCADO || esperando_gota(conexion, ahora)) return POLLIN;
        return POLLOUT;
    }

    // Poll wakes for the earliest drop due, so the pace holds however many trickle at once.
    int espera_poll_ms(const std::vector<CONEXION>& conexiones,
                       std::chrono::steady_clock::time_point ahora) const {
        int espera = ESPERA_POLL_MS;
        for (const CONEXION& conexion : conexiones) {
            if (!esperando_gota(conexion, ahora)) continue;
            // esperando_gota requires a drop still in the future, so falta is at least 1 ms.
            const auto falta = std::chrono::ceil<std::chrono::milliseconds>(conexion.siguiente_gota - ahora);
            espera = std::min(espera, static_cast<int>(falta.count()));
        }
        return espera;
    }

    // The huge body is generated a block at a time, so only one block per
    // connection is ever held.
    bool rellenar(CONEXION& conexion) const {
        if (modo == MODO_GOTEO) {
            if (conexion.goteados == LISTA.size()) return false;
            conexion.salida.assign(1, LISTA[conexion.goteados++]);
            conexion.enviados = 0;
            conexion.siguiente_gota += PERIODO_GOTEO;
            return true;
        }
        if (modo != MODO_ENORME || conexion.siguiente_fila == FILAS_ENORMES) return false;
        const std::size_t filas =
            std::min(FILAS_POR_BLOQUE, FILAS_ENORMES - conexion.siguiente_fila);
        conexion.salida.resize(filas * BYTES_FILA_ENORME);
        for (std::size_t i = 0; i < filas; ++i)
            escribir_fila_enorme(conexion.salida.data() + i * BYTES_FILA_ENORME,
                                 conexion.siguiente_fila++);
        conexion.enviados = 0;
        return true;
    }

    void enviar(CONEXION& conexion) const {
        for (std::size_t envio = 0; envio < ENVIOS_POR_TURNO; ++envio) {
            if (esperando_gota(conexion, std::chrono::steady_clock::now())) return;
            // Once the current block is all sent, the next one is made, or the connection
            // finishes.
            if (conexion.enviados == conexion.salida.size() && !rellenar(conexion)) {
                conexion.terminada = true;
                return;
            }
            // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE.
            const ssize_t enviados =
                send(conexion.fd.fd(), conexion.salida.data() + conexion.enviados,
                     conexion.salida.size() - conexion.enviados, MSG_NOSIGNAL);
            if (enviados < 0) {
                // A full socket buffer leaves the rest for the next POLLOUT; any other error ends
                // the connection.
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) conexion.terminada = true;
                return;
            }
            conexion.enviados += static_cast<std::size_t>(enviados);
        }
    }

    void recibir(CONEXION& conexion) {
        char bytes[4096];
        const ssize_t leidos = recv(conexion.fd.fd(), bytes, sizeof bytes, 0);
        if (leidos < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        // A read of zero is the peer closing.
        if (leidos <= 0) {
            conexion.terminada = true;
            return;
        }
        // Bytes after the request has been answered are read and dropped, which keeps a closing
        // peer detectable.
        if (conexion.respondida) return;
        conexion.entrada.append(bytes, static_cast<std::size_t>(leidos));
        const ANALISIS analisis = analizar(conexion.entrada);
        if (analisis.estado == PETICION_INVALIDA) conexion.terminada = true;
        if (analisis.estado != PETICION_COMPLETA) return;
        {
            std::lock_guard<std::mutex> bloqueo(cerrojo);
            // Exactly the analysed length is kept, and any bytes sent past it are discarded by the
            // clear below.
            peticiones_recibidas.push_back(conexion.entrada.substr(0, analisis.bytes));
        }
        cambio.notify_all();
        conexion.entrada.clear();
        conexion.salida = respuesta();
        conexion.siguiente_gota = std::chrono::steady_clock::now() + PERIODO_GOTEO;
        conexion.respondida = true;
    }

    // Drains waiting clients until accept4 fails or the table is full; the rest wait in the
    // backlog.
    void aceptar(std::vector<CONEXION>& conexiones) const {
        while (conexiones.size() < MAXIMO_CONEXIONES) {
            DESCRIPTOR nueva(accept4(escucha.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (nueva.fd() < 0) return;
            conexiones.emplace_back(std::move(nueva));
        }
    }

    // Poll entry 0 is the pipe, entry 1 the listener, and connection i is entry i+2. Accepting
    // only after the erase keeps that mapping valid. A poll failure other than an interrupted one
    // ends the thread.
    void atender() {
        std::vector<CONEXION> conexiones;
        std::vector<pollfd> sondeos;
        for (;;) {
            sondeos.clear();
            sondeos.push_back({aviso.lectura.fd(), POLLIN, 0});
            // A negative descriptor makes poll skip the listener while the table is full.
            sondeos.push_back(
                {conexiones.size() < MAXIMO_CONEXIONES ? escucha.fd() : -1, POLLIN, 0});
            const auto antes = std::chrono::steady_clock::now();
            for (const CONEXION& conexion : conexiones)
                sondeos.push_back({conexion.fd.fd(), sucesos_esperados(conexion, antes), 0});

            if (poll(sondeos.data(), sondeos.size(), espera_poll_ms(conexiones, antes)) < 0 && errno != EINTR)
                return;
            // Any event on the pipe, hang-up included, stops serving.
            if (sondeos[0].revents != 0) return;

            const auto ahora = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < conexiones.size(); ++i) {
                CONEXION& conexion = conexiones[i];
                const short sucesos = sondeos[i + 2].revents;
                if (sucesos & POLLOUT) {
                    enviar(conexion);
                } else if (sucesos != 0) {
                    recibir(conexion);
                }
                const bool atascada = conexion.respondida && modo == MODO_ATASCADO;
                // Every connection past its 30-second deadline is dropped, except a stalled one
                // that has already been answered.
                if (!atascada && ahora > conexion.limite) conexion.terminada = true;
            }
            // Removed only after the loop, so indexes into sondeos stay aligned. Destroying a
            // CONEXION closes its socket.
            std::erase_if(conexiones, [](const CONEXION& conexion) { return conexion.terminada; });
            if (sondeos[1].revents & POLLIN) aceptar(conexiones);
        }
    }

    const MODO modo;
    const DESCRIPTOR escucha;
    const AVISO aviso;
    const std::uint16_t numero_puerto;
    std::vector<std::string> peticiones_recibidas;
    mutable std::mutex cerrojo;
    mutable std::condition_variable cambio;
    // Declared last, so every member the thread reads is built before it starts. It is joined in
    // the destructor body before any of them is destroyed.
    std::thread hilo;
};

#endif
