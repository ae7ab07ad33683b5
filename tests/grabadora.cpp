/*
 * Replaces Allegro's loading, drawing, thread, mutex and flip functions with fakes that log each
 * call as a LLAMADA in one process-wide GRABADORA, so tests can inspect what was loaded, drawn,
 * converted, released and flipped. A load returns a heap-allocated FALSO carrying a width and
 * height, or null when the path is listed in faltan. The rutas map ties each live handle to its
 * path, which lets releases and conversions log that path. Drawing calls go through anotar and are
 * kept only while grabar is set, while loads, releases, conversions and flips are always logged.
 * Thread and mutex creation are passed to the real library unless a test asks them to fail.
 */
#include "tests/GRABADORA.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include <dlfcn.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Every fake handle is a distinct live allocation, so that a handle released twice
// or used after release shows up under AddressSanitizer.
struct FALSO {
    // Returned by al_get_bitmap_width and al_get_bitmap_height; set at load from tamanos, or 100
    // by 100 when the path has no entry.
    int ancho;
    int alto;
};

// The colour is stored both as 8-bit and as float components, so a test can compare either form.
LLAMADA llamada(const char* funcion, const void* objeto, ALLEGRO_COLOR color, std::vector<float> numeros,
                int flags) {
    LLAMADA l;
    l.funcion = funcion;
    l.objeto = objeto;
    al_unmap_rgba(color, &l.r, &l.g, &l.b, &l.a);
    al_unmap_rgba_f(color, &l.rf, &l.gf, &l.bf, &l.af);
    l.numeros = std::move(numeros);
    l.flags = flags;
    return l;
}

// Shared by bitmap and font loading. A path in faltan is logged with a null objeto, gets no rutas
// entry, and makes the load return null.
void* cargar(const char* funcion, const char* ruta, std::vector<float> numeros, int flags) {
    GRABADORA& g = GRABADORA::actual();
    LLAMADA l;
    l.funcion = funcion;
    l.texto = ruta;
    l.numeros = std::move(numeros);
    l.flags = flags;
    if (g.faltan.count(ruta)) {
        g.llamadas.push_back(l);
        return nullptr;
    }
    // With tamanos["a.png"] set to {32, 16}, loading "a.png" yields a 32 by 16 handle, while any
    // other path yields 100 by 100.
    auto tamano = g.tamanos.count(ruta) ? g.tamanos[ruta] : std::pair<int, int>(100, 100);
    FALSO* falso = new FALSO{tamano.first, tamano.second};
    l.objeto = falso;
    g.llamadas.push_back(l);
    // liberar and al_convert_bitmap look the path up here with at, so a handle that was never
    // loaded here, or was already released, throws std::out_of_range.
    g.rutas[falso] = ruta;
    return falso;
}

void liberar(const char* funcion, void* objeto) {
    // Like Allegro's, releasing a null handle does nothing.
    if (!objeto) return;
    GRABADORA& g = GRABADORA::actual();
    LLAMADA l;
    l.funcion = funcion;
    l.objeto = objeto;
    // The throw happens before anything is logged or deleted.
    l.texto = g.rutas.at(objeto);
    g.rutas.erase(objeto);
    g.llamadas.push_back(l);
    // The logged objeto keeps the freed address, and it is only ever compared as an address.
    delete static_cast<FALSO*>(objeto);
}

// Only the draw and hold calls pass through here, so clearing grabar leaves loads, releases,
// conversions and flips in the log.
void anotar(LLAMADA l) {
    GRABADORA& g = GRABADORA::actual();
    if (g.grabar) g.llamadas.push_back(std::move(l));
}

// Valid only for a handle made by cargar that has not been released.
const FALSO& falso(ALLEGRO_BITMAP* imagen) { return *reinterpret_cast<FALSO*>(imagen); }

}  // namespace

// A function-local static, so every test in the process shares one recorder, built on first use.
GRABADORA& GRABADORA::actual() {
    static GRABADORA grabadora;
    return grabadora;
}

// rutas is left alone, so handles still alive across a reset can still be released and converted.
void GRABADORA::reiniciar() {
    llamadas.clear();
    grabar = true;
    faltan.clear();
    tamanos.clear();
    al_voltear = nullptr;
    sin_hilo = false;
    sin_mutex = false;
    retraso_parar = std::chrono::milliseconds(0);
}

std::vector<LLAMADA> GRABADORA::de(const std::string& funcion) const {
    std::vector<LLAMADA> elegidas;
    for (const LLAMADA& l : llamadas) {
        if (l.funcion == funcion) elegidas.push_back(l);
    }
    return elegidas;
}

std::vector<LLAMADA> GRABADORA::dibujos_de(const void* imagen) const {
    std::vector<LLAMADA> elegidas;
    for (const LLAMADA& l : llamadas) {
        // rfind(..., 0) == 0 tests for the prefix, so text draws on a font also match, and
        // al_draw_line matches only when imagen is null.
        if (l.objeto == imagen && l.funcion.rfind("al_draw", 0) == 0) elegidas.push_back(l);
    }
    return elegidas;
}

std::vector<std::string> GRABADORA::cargas() const {
    std::vector<std::string> rutas_cargadas;
    for (const LLAMADA& l : llamadas) {
        // Font loads are excluded, while bitmap paths that failed through faltan are included.
        if (l.funcion == "al_load_bitmap") rutas_cargadas.push_back(l.texto);
    }
    return rutas_cargadas;
}

std::vector<std::string> GRABADORA::liberaciones() const {
    std::vector<std::string> rutas_liberadas;
    for (const LLAMADA& l : llamadas) {
        if (l.funcion == "al_destroy_bitmap") rutas_liberadas.push_back(l.texto);
    }
    return rutas_liberadas;
}

// A bitmap's flags are the new-bitmap flags in force; a font's are its own argument.
ALLEGRO_BITMAP* al_load_bitmap(const char* ruta) {
    // The flags in force at the call are recorded, whatever the bitmap itself would hold.
    return static_cast<ALLEGRO_BITMAP*>(cargar("al_load_bitmap", ruta, {}, al_get_new_bitmap_flags()));
}

void al_destroy_bitmap(ALLEGRO_BITMAP* imagen) { liberar("al_destroy_bitmap", imagen); }

ALLEGRO_FONT* al_load_font(const char* ruta, int tamano, int flags) {
    // The font size is kept as the only number.
    return static_cast<ALLEGRO_FONT*>(cargar("al_load_font", ruta, {static_cast<float>(tamano)}, flags));
}

void al_destroy_font(ALLEGRO_FONT* fuente) { liberar("al_destroy_font", fuente); }

// Records the new-bitmap flags in force, which are those the bitmap is converted to.
void al_convert_bitmap(ALLEGRO_BITMAP* imagen) {
    GRABADORA& g = GRABADORA::actual();
    LLAMADA l;
    l.funcion = "al_convert_bitmap";
    l.objeto = imagen;
    l.texto = g.rutas.at(imagen);
    l.flags = al_get_new_bitmap_flags();
    g.llamadas.push_back(l);
}

// No check is made on the handle; see falso.
int al_get_bitmap_width(ALLEGRO_BITMAP* imagen) { return falso(imagen).ancho; }

int al_get_bitmap_height(ALLEGRO_BITMAP* imagen) { return falso(imagen).alto; }

void al_draw_bitmap(ALLEGRO_BITMAP* imagen, float dx, float dy, int flags) {
    anotar(
        llamada("al_draw_bitmap", imagen, al_map_rgba(255, 255, 255, 255), {dx, dy}, flags));
}

void al_draw_tinted_bitmap(ALLEGRO_BITMAP* imagen, ALLEGRO_COLOR tinte, float dx, float dy, int flags) {
    anotar(llamada("al_draw_tinted_bitmap", imagen, tinte, {dx, dy}, flags));
}

void al_draw_tinted_rotated_bitmap(ALLEGRO_BITMAP* imagen, ALLEGRO_COLOR tinte, float cx, float cy, float dx,
                                   float dy, float angulo, int flags) {
    anotar(
        llamada("al_draw_tinted_rotated_bitmap", imagen, tinte, {cx, cy, dx, dy, angulo}, flags));
}

void al_draw_tinted_scaled_bitmap(ALLEGRO_BITMAP* imagen, ALLEGRO_COLOR tinte, float sx, float sy, float sw,
                                  float sh, float dx, float dy, float dw, float dh, int flags) {
    anotar(
        llamada("al_draw_tinted_scaled_bitmap", imagen, tinte, {sx, sy, sw, sh, dx, dy, dw, dh}, flags));
}

void al_draw_text(const ALLEGRO_FONT* fuente, ALLEGRO_COLOR color, float x, float y, int flags, const char* texto) {
    LLAMADA l = llamada("al_draw_text", fuente, color, {x, y}, flags);
    l.texto = texto;
    anotar(l);
}

void al_draw_ustr(const ALLEGRO_FONT* fuente, ALLEGRO_COLOR color, float x, float y, int flags,
                  const ALLEGRO_USTR* texto) {
    LLAMADA l = llamada("al_draw_ustr", fuente, color, {x, y}, flags);
    // Copies exactly al_ustr_size bytes, so an embedded NUL does not end the text.
    l.texto.assign(al_cstr(texto), al_ustr_size(texto));
    anotar(l);
}

void al_draw_line(float x1, float y1, float x2, float y2, ALLEGRO_COLOR color, float grosor) {
    // Has no object; the thickness is the fifth number.
    anotar(llamada("al_draw_line", nullptr, color, {x1, y1, x2, y2, grosor}, 0));
}

void al_hold_bitmap_drawing(bool sostener) {
    // The argument is encoded in the function name, so de("al_hold_bitmap_drawing(true)") finds it
    // directly.
    anotar(
        llamada(sostener ? "al_hold_bitmap_drawing(true)" : "al_hold_bitmap_drawing(false)", nullptr,
                al_map_rgba(0, 0, 0, 0), {}, 0));
}

// Allegro itself creates threads and mutexes too (its audio addon does), so these
// hand every call on to the real library unless a test has asked for a failure.
template <typename FUNCION>
FUNCION* real(const char* nombre) {
    // RTLD_NEXT looks past this object for the next definition of the name, which is the real
    // library's.
    return reinterpret_cast<FUNCION*>(dlsym(RTLD_NEXT, nombre));
}

ALLEGRO_THREAD* al_create_thread(void* (*procedimiento)(ALLEGRO_THREAD*, void*), void* datos) {
    // A null return is how Allegro reports that creation failed.
    if (GRABADORA::actual().sin_hilo) return nullptr;
    return real<ALLEGRO_THREAD*(void* (*)(ALLEGRO_THREAD*, void*), void*)>("al_create_thread")(procedimiento, datos);
}

ALLEGRO_MUTEX* al_create_mutex() {
    if (GRABADORA::actual().sin_mutex) return nullptr;
    return real<ALLEGRO_MUTEX*()>("al_create_mutex")();
}

// Only the program's own calls are held: al_join_thread sets the flag through
// Allegro's internal function, not through this one.
void al_set_thread_should_stop(ALLEGRO_THREAD* hilo) {
    // With the zero delay that reiniciar sets, the call passes straight through; a longer delay
    // lengthens the time before the thread is told to stop.
    std::this_thread::sleep_for(GRABADORA::actual().retraso_parar);
    real<void(ALLEGRO_THREAD*)>("al_set_thread_should_stop")(hilo);
}

void al_flip_display() {
    GRABADORA& g = GRABADORA::actual();
    // The flip is logged before the hook runs, so the hook already sees it in llamadas.
    g.llamadas.push_back(llamada("al_flip_display", nullptr, al_map_rgba(0, 0, 0, 0), {}, 0));
    if (g.al_voltear) g.al_voltear();
}
