#include "salon_fama/ESTADO_DESCARGA.h"
#include "servidor/SERVIDOR_PUNTUACIONES.h"

#include <allegro5/allegro.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using MODO = SERVIDOR_PUNTUACIONES::MODO;

// As the program does at start-up: once, before any download thread exists.
class ENTORNO_CURL : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(curl_global_init(CURL_GLOBAL_ALL), CURLE_OK); }
    void TearDown() override { curl_global_cleanup(); }
};

[[maybe_unused]] ::testing::Environment* const entorno_curl =
    ::testing::AddGlobalTestEnvironment(new ENTORNO_CURL);

// Written out here rather than taken from ESTADO_DESCARGA, so that a change of
// wording or of the file's encoding shows up.
const std::string FALLO =
    "No se pudo establecer ninguna\nconecci\xC3\xB3n a internet, comprueba\n"
    "que est\xC3\xA1s conectado\na la red.";

std::string direccion(std::uint16_t puerto) {
    return "http://127.0.0.1:" + std::to_string(puerto) + "/script.php";
}

// A port nobody listens on: taken from the system, then let go.
std::uint16_t puerto_libre() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in enlace{};
    enlace.sin_family = AF_INET;
    enlace.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof enlace;
    const bool tomado = fd >= 0 &&
                        bind(fd, reinterpret_cast<const sockaddr*>(&enlace), sizeof enlace) == 0 &&
                        getsockname(fd, reinterpret_cast<sockaddr*>(&enlace), &largo) == 0;
    if (fd >= 0) close(fd);
    if (!tomado) throw std::runtime_error("no free port");
    return ntohs(enlace.sin_port);
}

// A server whose listen queue is already full, so that a client's handshake never
// completes: the queue holds one connection, made here and never accepted, and the
// kernel drops every later SYN. A socket that only listened would not do, since the
// kernel completes the handshakes for it before any accept.
class COLA_LLENA {
public:
    COLA_LLENA() : escucha(socket(AF_INET, SOCK_STREAM, 0)), aparcada(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in enlace{};
        enlace.sin_family = AF_INET;
        enlace.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t largo = sizeof enlace;
        const bool llena = escucha >= 0 && aparcada >= 0 &&
                           bind(escucha, reinterpret_cast<const sockaddr*>(&enlace), sizeof enlace) == 0 &&
                           listen(escucha, 0) == 0 &&
                           getsockname(escucha, reinterpret_cast<sockaddr*>(&enlace), &largo) == 0 &&
                           connect(aparcada, reinterpret_cast<const sockaddr*>(&enlace), sizeof enlace) == 0;
        if (!llena) {
            cerrar();
            throw std::runtime_error("cannot fill a listen queue");
        }
        numero = ntohs(enlace.sin_port);
    }

    ~COLA_LLENA() { cerrar(); }

    COLA_LLENA(const COLA_LLENA&) = delete;
    COLA_LLENA& operator=(const COLA_LLENA&) = delete;

    std::uint16_t puerto() const { return numero; }

private:
    void cerrar() {
        if (aparcada >= 0) close(aparcada);
        if (escucha >= 0) close(escucha);
    }

    int escucha;
    int aparcada;
    std::uint16_t numero = 0;
};

std::string con_crlf(std::string_view texto) {
    std::string resultado;
    for (const char c : texto) {
        if (c == '\n') resultado += "\r\n";
        else resultado += c;
    }
    return resultado;
}

// What the game keeps of a runaway reply, written out here so that a change of the
// cap shows up.
constexpr std::size_t BYTES_GUARDADOS = 65536;

std::string principio_enorme() {
    std::string texto;
    for (std::size_t fila = 0; texto.size() < BYTES_GUARDADOS; ++fila)
        texto += SERVIDOR_PUNTUACIONES::fila_enorme(fila);
    texto.resize(BYTES_GUARDADOS);
    return texto;
}

std::string texto_esperado(MODO modo) {
    switch (modo) {
    case SERVIDOR_PUNTUACIONES::MODO_NORMAL:
    case SERVIDOR_PUNTUACIONES::MODO_TROCEADO:
    case SERVIDOR_PUNTUACIONES::MODO_GOTEO: return std::string(SERVIDOR_PUNTUACIONES::LISTA);
    case SERVIDOR_PUNTUACIONES::MODO_CRLF: return con_crlf(SERVIDOR_PUNTUACIONES::LISTA);
    case SERVIDOR_PUNTUACIONES::MODO_404: return "NO ENCONTRADO\n404\n";
    case SERVIDOR_PUNTUACIONES::MODO_500: return "ERROR DEL SERVIDOR\n500\n";
    case SERVIDOR_PUNTUACIONES::MODO_VACIO: return "";
    case SERVIDOR_PUNTUACIONES::MODO_ENORME: return principio_enorme();
    case SERVIDOR_PUNTUACIONES::MODO_CORTADO: return "ANA\n7" + FALLO;
    case SERVIDOR_PUNTUACIONES::MODO_ATASCADO: break;
    }
    throw std::logic_error("a stalled reply has no final text");
}

struct RESULTADO {
    std::string texto;
    bool listo;
};

// One download thread over its record, driven the way the hall of fame window
// drives it; going out of scope abandons it exactly as closing the window does.
class DESCARGA {
public:
    explicit DESCARGA(const std::string& url,
                      std::chrono::milliseconds limite_transferencia = ESTADO_DESCARGA::LIMITE_TRANSFERENCIA,
                      std::chrono::milliseconds limite_conexion = ESTADO_DESCARGA::LIMITE_CONEXION)
        : estado(url, limite_transferencia, limite_conexion), hilo(nullptr) {
        // Joining a thread that has not finished starting sleeps through al_rest,
        // which needs the system driver; al_init is idempotent.
        if (!al_init()) throw std::runtime_error("al_init failed");
        hilo = al_create_thread(ESTADO_DESCARGA::descargar_salon, &estado);
        if (!hilo) throw std::runtime_error("al_create_thread failed");
        al_start_thread(hilo);
    }

    ~DESCARGA() { abandonar(); }

    DESCARGA(const DESCARGA&) = delete;
    DESCARGA& operator=(const DESCARGA&) = delete;

    void abandonar() {
        if (!hilo) return;
        al_set_thread_should_stop(hilo);
        estado.despertar();
        al_destroy_thread(hilo);
        hilo = nullptr;
    }

    RESULTADO leer() {
        al_lock_mutex(estado.mutex);
        RESULTADO resultado{estado.texto, estado.listo};
        al_unlock_mutex(estado.mutex);
        return resultado;
    }

    // Polls as the window does each frame, well inside libcurl's own time limits.
    RESULTADO esperar_fin() {
        const auto limite = std::chrono::steady_clock::now() + 20s;
        RESULTADO resultado = leer();
        while (!resultado.listo && std::chrono::steady_clock::now() < limite) {
            std::this_thread::sleep_for(5ms);
            resultado = leer();
        }
        return resultado;
    }

private:
    ESTADO_DESCARGA estado;
    ALLEGRO_THREAD* hilo;
};

// Every value the request gives the header, so that a repeated header shows too;
// names compare without case, as HTTP has it.
std::vector<std::string> valores_cabecera(std::string_view peticion, std::string_view nombre) {
    const auto igual = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    std::vector<std::string> valores;
    const std::string_view bloque = peticion.substr(0, peticion.find("\r\n\r\n"));
    for (std::size_t fin = bloque.find("\r\n"); fin != std::string_view::npos;) {
        const std::size_t inicio = fin + 2;
        fin = bloque.find("\r\n", inicio);
        const std::string_view linea = bloque.substr(inicio, fin - inicio);
        const std::size_t dos_puntos = linea.find(": ");
        if (dos_puntos != std::string_view::npos &&
            std::equal(nombre.begin(), nombre.end(), linea.begin(), linea.begin() + dos_puntos, igual))
            valores.emplace_back(linea.substr(dos_puntos + 2));
    }
    return valores;
}

TEST(DescargaPeticion, EnviaElFormularioSinCodificarAlScript) {
    SERVIDOR_PUNTUACIONES servidor(SERVIDOR_PUNTUACIONES::MODO_NORMAL);
    {
        DESCARGA descarga(direccion(servidor.puerto()));
        ASSERT_TRUE(descarga.esperar_fin().listo);
    }
    const std::vector<std::string> peticiones = servidor.peticiones();
    ASSERT_EQ(peticiones.size(), 1u);
    const std::string& peticion = peticiones[0];

    EXPECT_EQ(peticion.substr(0, peticion.find("\r\n")), "POST /script.php HTTP/1.1");
    EXPECT_EQ(valores_cabecera(peticion, "Content-Type"),
              std::vector<std::string>{"application/x-www-form-urlencoded"});
    EXPECT_EQ(valores_cabecera(peticion, "Content-Length"), std::vector<std::string>{"27"});

    const std::string cuerpo_esperado{
        '\x6E', '\x61', '\x6D', '\x65', '\x3D', '\x6C', '\x6C', '\x6C', '\xC3',
        '\xB1', '\xC3', '\xB1', '\xC3', '\xB1', '\x26', '\x70', '\x72', '\x6F',
        '\x6A', '\x65', '\x63', '\x74', '\x3D', '\x63', '\x75', '\x72', '\x6C'};
    const std::size_t fin_cabeceras = peticion.find("\r\n\r\n");
    ASSERT_NE(fin_cabeceras, std::string::npos);
    EXPECT_EQ(peticion.substr(fin_cabeceras + 4), cuerpo_esperado);
}

struct CASO_RESPUESTA {
    const char* nombre;
    MODO modo;
};

void PrintTo(const CASO_RESPUESTA& caso, std::ostream* salida) { *salida << caso.nombre; }

class DescargaRespuesta : public ::testing::TestWithParam<CASO_RESPUESTA> {};

TEST_P(DescargaRespuesta, QuedaEnElTextoTalCualLlega) {
    SERVIDOR_PUNTUACIONES servidor(GetParam().modo);
    DESCARGA descarga(direccion(servidor.puerto()));
    const RESULTADO resultado = descarga.esperar_fin();
    EXPECT_TRUE(resultado.listo);
    EXPECT_EQ(resultado.texto, texto_esperado(GetParam().modo));
}

INSTANTIATE_TEST_SUITE_P(
    Descarga, DescargaRespuesta,
    ::testing::Values(CASO_RESPUESTA{"Normal", SERVIDOR_PUNTUACIONES::MODO_NORMAL},
                      CASO_RESPUESTA{"FinesDeLineaCrlf", SERVIDOR_PUNTUACIONES::MODO_CRLF},
                      CASO_RESPUESTA{"Troceada", SERVIDOR_PUNTUACIONES::MODO_TROCEADO},
                      CASO_RESPUESTA{"NoEncontrado404", SERVIDOR_PUNTUACIONES::MODO_404},
                      CASO_RESPUESTA{"ErrorInterno500", SERVIDOR_PUNTUACIONES::MODO_500},
                      CASO_RESPUESTA{"Vacia", SERVIDOR_PUNTUACIONES::MODO_VACIO},
                      CASO_RESPUESTA{"Cortada", SERVIDOR_PUNTUACIONES::MODO_CORTADO},
                      CASO_RESPUESTA{"EnormeSeQuedaEnElLimite", SERVIDOR_PUNTUACIONES::MODO_ENORME}),
    [](const ::testing::TestParamInfo<CASO_RESPUESTA>& caso) { return caso.param.nombre; });

TEST(DescargaSinServidor, DejaSoloElTextoDeFallo) {
    DESCARGA descarga(direccion(puerto_libre()));
    const RESULTADO resultado = descarga.esperar_fin();
    EXPECT_TRUE(resultado.listo);
    EXPECT_EQ(resultado.texto.size(), 93u);
    EXPECT_EQ(resultado.texto, FALLO);
}

// A server that keeps the transfer alive a byte at a time must still be given up
// on: the window then lists what came and the failure text, like any cut reply.
TEST(DescargaLimite, UnServidorQueGoteaSeAbandonaAlAcabarElPlazo) {
    EXPECT_EQ(ESTADO_DESCARGA::LIMITE_TRANSFERENCIA, 30s);
    SERVIDOR_PUNTUACIONES servidor(SERVIDOR_PUNTUACIONES::MODO_GOTEO);
    const auto inicio = std::chrono::steady_clock::now();
    DESCARGA descarga(direccion(servidor.puerto()), 1s);
    const RESULTADO resultado = descarga.esperar_fin();
    const auto duracion = std::chrono::steady_clock::now() - inicio;
    EXPECT_TRUE(resultado.listo);
    EXPECT_GE(duracion, 1s);
    EXPECT_LT(duracion, 3s);
    ASSERT_GE(resultado.texto.size(), FALLO.size());
    const std::string recibido = resultado.texto.substr(0, resultado.texto.size() - FALLO.size());
    EXPECT_EQ(resultado.texto.substr(recibido.size()), FALLO);
    EXPECT_FALSE(recibido.empty()) << "a few bytes trickled in first";
    EXPECT_EQ(std::string(SERVIDOR_PUNTUACIONES::LISTA).rfind(recibido, 0), 0u) << "they are the list's first bytes";
}

// A server that never completes the connection is given up on at the connection's
// limit, well before the transfer's.
TEST(DescargaLimite, UnaConexionQueNoSeCompletaSeAbandonaAlAcabarSuPlazo) {
    EXPECT_EQ(ESTADO_DESCARGA::LIMITE_CONEXION, 10s);
    COLA_LLENA servidor;
    const auto inicio = std::chrono::steady_clock::now();
    DESCARGA descarga(direccion(servidor.puerto()), 30s, 1s);
    const RESULTADO resultado = descarga.esperar_fin();
    const auto duracion = std::chrono::steady_clock::now() - inicio;
    EXPECT_TRUE(resultado.listo);
    EXPECT_GE(duracion, 1s);
    EXPECT_LT(duracion, 3s);
    EXPECT_EQ(resultado.texto, FALLO);
}

struct CASO_ABANDONO {
    const char* nombre;
    bool esperar_peticion;
};

void PrintTo(const CASO_ABANDONO& caso, std::ostream* salida) { *salida << caso.nombre; }

class DescargaAbandono : public ::testing::TestWithParam<CASO_ABANDONO> {};

// Closing the window must not freeze the menu behind a server that never answers,
// whether the thread has only just started or already sits waiting for the reply.
TEST_P(DescargaAbandono, ConServidorMudoVuelveEnseguida) {
    SERVIDOR_PUNTUACIONES servidor(SERVIDOR_PUNTUACIONES::MODO_ATASCADO);
    DESCARGA descarga(direccion(servidor.puerto()));
    if (GetParam().esperar_peticion) {
        ASSERT_TRUE(servidor.esperar_peticiones(1, 5s));
        std::this_thread::sleep_for(300ms);
    }
    EXPECT_FALSE(descarga.leer().listo);

    const auto inicio = std::chrono::steady_clock::now();
    descarga.abandonar();
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 100ms);
}

INSTANTIATE_TEST_SUITE_P(Descarga, DescargaAbandono,
                         ::testing::Values(CASO_ABANDONO{"NadaMasEmpezar", false},
                                           CASO_ABANDONO{"EsperandoRespuesta", true}),
                         [](const ::testing::TestParamInfo<CASO_ABANDONO>& caso) {
                             return caso.param.nombre;
                         });

struct CASO_SIMULTANEO {
    const char* nombre;
    MODO primero;
    MODO segundo;
};

void PrintTo(const CASO_SIMULTANEO& caso, std::ostream* salida) { *salida << caso.nombre; }

class DescargaSimultanea : public ::testing::TestWithParam<CASO_SIMULTANEO> {};

// Two windows open at once: each record gets its own whole reply, never a mix.
// The same mode on both means one server serves both, which a reply of several
// megabytes forces to interleave.
TEST_P(DescargaSimultanea, CadaVentanaRecibeSuRespuesta) {
    const CASO_SIMULTANEO& caso = GetParam();
    SERVIDOR_PUNTUACIONES primer_servidor(caso.primero);
    std::optional<SERVIDOR_PUNTUACIONES> segundo_servidor;
    if (caso.segundo != caso.primero) segundo_servidor.emplace(caso.segundo);
    const SERVIDOR_PUNTUACIONES& servidor_segunda = segundo_servidor ? *segundo_servidor : primer_servidor;

    DESCARGA primera(direccion(primer_servidor.puerto()));
    DESCARGA segunda(direccion(servidor_segunda.puerto()));
    const RESULTADO primer_resultado = primera.esperar_fin();
    const RESULTADO segundo_resultado = segunda.esperar_fin();

    EXPECT_TRUE(primer_resultado.listo);
    EXPECT_TRUE(segundo_resultado.listo);
    EXPECT_EQ(primer_resultado.texto, texto_esperado(caso.primero));
    EXPECT_EQ(segundo_resultado.texto, texto_esperado(caso.segundo));
    EXPECT_EQ(primer_servidor.peticiones().size(), segundo_servidor ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Descarga, DescargaSimultanea,
    ::testing::Values(CASO_SIMULTANEO{"DosServidores", SERVIDOR_PUNTUACIONES::MODO_NORMAL,
                                      SERVIDOR_PUNTUACIONES::MODO_404},
                      CASO_SIMULTANEO{"UnServidorEnorme", SERVIDOR_PUNTUACIONES::MODO_ENORME,
                                      SERVIDOR_PUNTUACIONES::MODO_ENORME}),
    [](const ::testing::TestParamInfo<CASO_SIMULTANEO>& caso) { return caso.param.nombre; });

struct CASO_TROZO {
    const char* nombre;
    std::size_t previos;
    std::size_t tamano;
    std::size_t cuantos;
    std::size_t anadidos;
};

void PrintTo(const CASO_TROZO& caso, std::ostream* salida) { *salida << caso.nombre; }

class DescargaRecibirDatos : public ::testing::TestWithParam<CASO_TROZO> {};

// libcurl may hand over any chunk size, zero included, and the limit may fall
// inside a chunk; every chunk is still reported as taken whole.
TEST_P(DescargaRecibirDatos, AnadeLoQueCabeYTomaElTrozoEntero) {
    const CASO_TROZO& caso = GetParam();
    ESTADO_DESCARGA estado("http://127.0.0.1/script.php");
    const std::string previo(caso.previos, '=');
    estado.texto = previo;
    char trozo[] = "Raquel";

    EXPECT_EQ(ESTADO_DESCARGA::recibir_datos(trozo, caso.tamano, caso.cuantos, &estado),
              caso.tamano * caso.cuantos);
    EXPECT_EQ(estado.texto, previo + std::string(trozo, caso.anadidos));
    EXPECT_FALSE(estado.listo);
}

constexpr std::size_t LIMITE = BYTES_GUARDADOS;

INSTANTIATE_TEST_SUITE_P(
    Descarga, DescargaRecibirDatos,
    ::testing::Values(CASO_TROZO{"NingunElemento", 4, 1, 0, 0},
                      CASO_TROZO{"ElementosDeCeroBytes", 4, 0, 6, 0},
                      CASO_TROZO{"VariosBytesPorElemento", 4, 2, 3, 6},
                      CASO_TROZO{"LlenaJustoElLimite", LIMITE - 6, 1, 6, 6},
                      CASO_TROZO{"ElLimiteCortaElTrozo", LIMITE - 2, 1, 6, 2},
                      CASO_TROZO{"YaLleno", LIMITE, 1, 6, 0}),
    [](const ::testing::TestParamInfo<CASO_TROZO>& caso) { return caso.param.nombre; });

}  // namespace
