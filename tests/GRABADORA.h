#ifndef VELMORA_PRUEBAS_GRABADORA_H
#define VELMORA_PRUEBAS_GRABADORA_H

#include <allegro5/allegro.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// One call that reached the stand-in for Allegro's drawing and loading: which
// function, with which arguments, as the program passed them.
struct LLAMADA {
    std::string funcion;
    const void* objeto = nullptr;  // the bitmap or font drawn, loaded or destroyed
    std::string texto;             // the path loaded, or the text drawn
    unsigned char r = 0, g = 0, b = 0, a = 0;  // the tint or colour, as bytes
    float rf = 0, gf = 0, bf = 0, af = 0;      // the same, as Allegro's floats
    std::vector<float> numeros;    // the remaining numbers, in order: coordinates, a font's size
    int flags = 0;
};

// The test binary's stand-in for Allegro's drawing, loading and flipping calls: it
// records every call and hands out fake handles, so that a test can run real ticks
// of the scene and of its windows without a display or data files. Threads and
// mutexes are Allegro's own, unless a test asks for their creation to fail or for
// a thread's stop to come late.
class GRABADORA {
public:
    static GRABADORA& actual();

    // Forget the calls and the settings of the previous test.
    void reiniciar();

    // The calls of one function, in order.
    std::vector<LLAMADA> de(const std::string& funcion) const;
    // The draw calls that used one bitmap, in order.
    std::vector<LLAMADA> dibujos_de(const void* imagen) const;
    // The paths loaded, and the paths of the bitmaps destroyed, in order.
    std::vector<std::string> cargas() const;
    std::vector<std::string> liberaciones() const;

    std::vector<LLAMADA> llamadas;
    bool grabar = true;                             // false: long runs keep nothing
    std::set<std::string> faltan;                   // paths whose load fails
    std::map<std::string, std::pair<int, int>> tamanos;  // bitmap size by path
    std::function<void()> al_voltear;               // run on every al_flip_display
    bool sin_hilo = false;                          // al_create_thread gives no thread
    bool sin_mutex = false;                         // al_create_mutex gives no mutex
    // al_set_thread_should_stop waits this long before Allegro's: the caller is
    // held there as if it had lost the processor between that call and the next.
    std::chrono::milliseconds retraso_parar{0};
    std::map<const void*, std::string> rutas;       // every live fake handle's path
};

#endif
