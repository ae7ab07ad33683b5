/*
 * Checks that RESPUESTA reads a score-server reply as alternating name and seconds lines into
 * RESPUESTA::FILAS rows of names and "mm:ss" times. Each CASO lists the rows it expects, and
 * comprobar checks every row, with rows past that list required to hold an empty name and "00:00".
 * The tests cover line endings, embedded NULs, the row limit, the seconds conversion and its
 * limits, and the cutting of over-long lines at 49 bytes on a UTF-8 boundary. They also cover
 * reading the download failure text like any other reply, and dropping ill-formed UTF-8 from
 * names.
 */
#include "salon_fama/ESTADO_DESCARGA.h"
#include "salon_fama/RESPUESTA.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

using FILA = std::pair<std::string, std::string>;

// The rows a text gives; rows past those listed must be empty with 00:00.
struct CASO {
    // Passed to SCOPED_TRACE, which names the failing case in the gtest output.
    const char* nombre;
    std::string texto;
    // The expected rows in order; fewer than RESPUESTA::FILAS may be given.
    std::vector<FILA> filas;
};

// A count of zero or less gives an empty string.
std::string repetir(const std::string& trozo, int veces) {
    std::string texto;
    for (int i = 0; i < veces; i++) texto += trozo;
    return texto;
}

const std::string FALLO = ESTADO_DESCARGA::TEXTO_FALLO;
// Seven times seven letters makes 49 bytes, which the cut tests show is the longest name kept
// whole.
const std::string NOMBRE_49 = repetir("abcdefg", 7);

void comprobar(const CASO& caso) {
    SCOPED_TRACE(caso.nombre);
    const RESPUESTA respuesta(caso.texto);
    for (int fila = 0; fila < RESPUESTA::FILAS; fila++) {
        // The cast avoids comparing the signed row index with the unsigned size.
        const FILA esperada = fila < static_cast<int>(caso.filas.size()) ? caso.filas[fila] : FILA("", "00:00");
        EXPECT_EQ(respuesta.nombres[fila], esperada.first) << "row " << fila;
        EXPECT_EQ(respuesta.tiempos[fila], esperada.second) << "row " << fila;
    }
}

}  // namespace

TEST(Respuesta, LeeNombresYTiemposLineaALinea) {
    // In the first case, 75 s gives 01:15 (one minute and 15 s), and 6000 s gives 100:00, so
    // minutes are not capped at two digits. The NUL case uses the s literal, so the bytes after
    // each NUL stay in the std::string.
    const CASO casos[] = {
        {"the worked example",
         "ANA\n75\nLUIS\r\n3600\r\nMARTA\n6000",
         {{"ANA", "01:15"}, {"LUIS", "60:00"}, {"MARTA", "100:00"}}},
        {"an empty text empties even the loading row", "", {}},
        {"a text ending in a line feed", "ANA\n75\n", {{"ANA", "01:15"}}},
        {"an empty name line keeps the time after it", "\n42\nBEA\n1\n", {{"", "00:42"}, {"BEA", "00:01"}}},
        {"a NUL ends a name or a number, the line is still used up",
         "AN\0A\n12\0" "3\nBEA\n5"s,
         {{"AN", "00:12"}, {"BEA", "00:05"}}},
        {"one carriage return is dropped from a name", "\r\n1\nBOB\r\r\n2\n", {{"", "00:01"}, {"BOB\r", "00:02"}}},
        {"spaces stay", "  ANA  \n 9\n", {{"  ANA  ", "00:09"}}},
        {"bytes that are not UTF-8 are dropped, the rest kept", "\xff\xfe ñ\n3\n", {{" ñ", "00:03"}}},
    };
    for (const CASO& caso : casos) comprobar(caso);
}

TEST(Respuesta, SoloLeeTreintaLineas) {
    std::string texto;
    std::vector<FILA> filas;
    // Row i gets i + 1 seconds, padded below 10, so i = 0 gives "00:01"; the fixed "00:" prefix
    // holds while FILAS is below 60.
    for (int i = 0; i < RESPUESTA::FILAS; i++) {
        texto += "JUGADOR" + std::to_string(i) + "\n" + std::to_string(i + 1) + "\n";
        filas.push_back({"JUGADOR" + std::to_string(i), "00:" + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i + 1)});
    }
    comprobar({"thirty lines", texto, filas});
    // A full set of rows followed by one more name and time must leave every row as before.
    comprobar({"lines after the thirtieth change nothing", texto + "INTRUSO\n999\n", filas});
}

TEST(Respuesta, ConvierteSegundosEnMinutosYSegundos) {
    // Row 0's time line is shown with its expected result. 32767 s is 546 × 60 + 7, giving
    // "546:07". 2147483647 s is 35791394 × 60 + 7, and any larger value gives that same result.
    // Negative, empty and non-numeric lines give 00:00. Leading blanks and '+' are accepted, and
    // text after the digits is ignored.
    const std::pair<std::string, std::string> tiempos[] = {
        {"0", "00:00"},
        {"1", "00:01"},
        {"59", "00:59"},
        {"60", "01:00"},
        {"3599", "59:59"},
        {"3600", "60:00"},
        {"5999", "99:59"},
        {"6000", "100:00"},
        {"32767", "546:07"},
        {"32768", "546:08"},
        {"40000", "666:40"},
        {"65541", "1092:21"},
        {"-5", "00:00"},
        {"-65531", "00:00"},
        {"", "00:00"},
        {"abc12", "00:00"},
        {"42 followed by text", "00:42"},
        {"125\r", "02:05"},
        {"  \t7", "00:07"},
        {"+9", "00:09"},
        {"2147483647", "35791394:07"},
        {"2147483648", "35791394:07"},
        {"99999999999999999999999", "35791394:07"},
        {"-99999999999999999999999", "00:00"},
    };
    for (const auto& [linea, esperado] : tiempos) {
        SCOPED_TRACE("time line \"" + linea + "\"");
        // The trailing "Y\n1\n" shows that the time line used up exactly one line, so that Y lands
        // in row 1.
        const RESPUESTA respuesta("X\n" + linea + "\nY\n1\n");
        EXPECT_EQ(respuesta.tiempos[0], esperado);
        EXPECT_EQ(respuesta.nombres[1], "Y");
    }
}

TEST(Respuesta, UnaLineaDemasiadoLargaSeCortaSinBorrarElResto) {
    // A name keeps at most 49 bytes, trimmed back so that no UTF-8 character is split; the rest of
    // the line is skipped, so the next line is still read as the time. For example, 25 two-byte ñ
    // make 50 bytes and keep 24, or 48 bytes. In the last case, "777" followed by 80 spaces still
    // reads as 777 s, which is 12 × 60 + 57, giving 12:57.
    const CASO casos[] = {
        {"49 bytes and a line feed are read whole", NOMBRE_49 + "\n5\nBEA\n6\n", {{NOMBRE_49, "00:05"}, {"BEA", "00:06"}}},
        {"49 bytes and CRLF keep the 49 bytes and the time after",
         NOMBRE_49 + "\r\n5\r\nBEA\r\n6\r\n",
         {{NOMBRE_49, "00:05"}, {"BEA", "00:06"}}},
        {"50 bytes keep 49", NOMBRE_49 + "Z\n5\nBEA\n6\n", {{NOMBRE_49, "00:05"}, {"BEA", "00:06"}}},
        {"25 letters ñ keep 24 whole ones", repetir("ñ", 25) + "\n5\n", {{repetir("ñ", 24), "00:05"}}},
        {"a three-byte letter across the cut is left out whole",
         repetir("a", 47) + "€\n5\n",
         {{repetir("a", 47), "00:05"}}},
        {"a four-byte letter across the cut is left out whole",
         repetir("a", 46) + "\xF0\x9F\x8C\xB4" "\n5\n",
         {{repetir("a", 46), "00:05"}}},
        {"a letter that ends at the cut stays", repetir("a", 47) + "ñ" + "b\n5\n", {{repetir("a", 47) + "ñ", "00:05"}}},
        {"stray continuation bytes are cut at 49, then dropped", repetir("\x80", 60) + "\n5\n", {{"", "00:05"}}},
        {"a cut that leaves a broken sequence drops it", repetir("a", 48) + "\xF4\x90\x80\x80\n5\n",
         {{repetir("a", 48), "00:05"}}},
        {"a very long line is skipped to its end", repetir("x", 5000) + "\n5\nBEA\n6",
         {{repetir("x", 49), "00:05"}, {"BEA", "00:06"}}},
        {"an over-long time line still gives its number", "ANA\n" + repetir("7", 3) + repetir(" ", 80) + "\nBEA\n6",
         {{"ANA", "12:57"}, {"BEA", "00:06"}}},
    };
    for (const CASO& caso : casos) comprobar(caso);
}

TEST(Respuesta, ElTextoDeFalloSeLeeComoCualquierRespuesta) {
    // The size is pinned so that the row splits expected below stay where they are.
    ASSERT_EQ(FALLO.size(), 93u);
    // Alternate lines of the failure text fall into the name slots, and the others read as times
    // of 00:00. A prefix of "ANA\n7" joins the failure text's first line onto the time line and
    // shifts which lines become names.
    const CASO casos[] = {
        {"the failure text alone", FALLO, {{"No se pudo establecer ninguna", "00:00"}, {"que estás conectado", "00:00"}}},
        {"a reply cut after ANA, a line feed and 7",
         "ANA\n7" + FALLO,
         {{"ANA", "00:07"}, {"conección a internet, comprueba", "00:00"}, {"a la red.", "00:00"}}},
        {"a reply cut after a whole row",
         "ANA\n75\n" + FALLO,
         {{"ANA", "01:15"}, {"No se pudo establecer ninguna", "00:00"}, {"que estás conectado", "00:00"}}},
    };
    for (const CASO& caso : casos) comprobar(caso);
}

// Allegro's TrueType drawing never returns from a code point above U+10FFFF, and
// such bytes come from whoever answers for the score server: a name keeps only
// well-formed UTF-8. An ill-formed sequence is dropped, and the byte that broke
// it is read afresh, so that a good character right after it survives.
TEST(Respuesta, UnNombreSoloConservaUtf8BienFormado) {
    // Well-formed sequences of every length, up to the highest code point, must come back
    // unchanged.
    const std::pair<const char*, std::string> formas[] = {
        {"ASCII", "Ana"},
        {"two-byte letters", "Begoña, Martín, Ñ"},
        {"three-byte letters", "\xE2\x82\xAC \xE0\xA0\x80 \xED\x9F\xBF \xEF\xBF\xBD"},
        {"four-byte letters up to U+10FFFF", "\xF0\x9F\x8C\xB4 \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF"},
    };
    for (const auto& [nombre, bytes] : formas) {
        SCOPED_TRACE(nombre);
        EXPECT_EQ(RESPUESTA(bytes + "\n1\n").nombres[0], bytes) << "valid text is untouched";
    }

    // Each broken form is checked three ways: between two letters, alone, and just before a
    // two-byte letter. The last shows that the byte ending a bad sequence is read again rather
    // than dropped with it.
    const std::pair<const char*, std::string> rotas[] = {
        {"U+110000", "\xF4\x90\x80\x80"},
        {"U+13FFFF", "\xF4\xBF\xBF\xBF"},
        {"a surrogate", "\xED\xA0\x80"},
        {"the last surrogate", "\xED\xBF\xBF"},
        {"overlong C0", "\xC0\xAF"},
        {"overlong C1", "\xC1\xBF"},
        {"overlong E0", "\xE0\x80\xAF"},
        {"overlong E0 9F", "\xE0\x9F\xBF"},
        {"overlong F0", "\xF0\x80\x80\xAF"},
        {"overlong F0 8F", "\xF0\x8F\xBF\xBF"},
        {"a stray continuation byte", "\x80"},
        {"stray continuation bytes", "\xBF\x80\xBF"},
        {"a two-byte letter cut short", "\xC3"},
        {"a three-byte letter cut short", "\xE2\x82"},
        {"a four-byte letter cut short", "\xF0\x9F\x8C"},
        {"F5 leads nothing", "\xF5\x80\x80\x80"},
        {"F8 leads nothing", "\xF8\x88\x80\x80\x80"},
        {"FE and FF", "\xFE\xFF"},
    };
    for (const auto& [nombre, bytes] : rotas) {
        SCOPED_TRACE(nombre);
        EXPECT_EQ(RESPUESTA("A" + bytes + "B\n1\n").nombres[0], "AB");
        EXPECT_EQ(RESPUESTA(bytes + "\n1\n").nombres[0], "") << "alone, at the end of the line";
        EXPECT_EQ(RESPUESTA(bytes + "ñ\n1\n").nombres[0], "ñ") << "the letter after it survives";
    }
}
