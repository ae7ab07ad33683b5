/*
 * Shared toolkit for the art generator: 2-D point arithmetic, straight colours and their blends,
 * piecewise gradients, a seeded generator and a coordinate hash that feed value noise, a
 * rounded-rectangle signed distance with its one-pixel coverage, and LIENZO, the float canvas
 * every painter returns. A painter builds a LIENZO and composes into it either per pixel through
 * pintar_pixeles, which lays straight colour over premultiplied pixels, or with Allegro primitives
 * inside dibujar, using meshes from vertice and triangulo whose colours are premultiplied. guardar
 * then box-filters, un-premultiplies, dithers and writes the file. Randomness comes only from
 * seeds and coordinates, so the pixels follow from the code alone.
 */
#ifndef VELMORA_ARTE_LIENZO_H
#define VELMORA_ARTE_LIENZO_H

// The generator's canvas and what every painter shares: points, straight colours, gradients, a seeded
// random source, value noise, signed distances and Allegro primitive meshes.
//
// Everything is composed premultiplied in float bitmaps (Allegro's default blender expects that) and
// turned into straight alpha only when written, because Allegro premultiplies PNGs again on loading.
// Pictures with fine geometry are painted at a multiple of their size and box-filtered down, since
// Allegro's software rasteriser does not antialias.

#include <allegro5/allegro.h>
#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

inline constexpr float pi = 3.14159265358979f;

struct PUNTO {
    float x;
    float y;
};

constexpr PUNTO operator+(PUNTO a, PUNTO b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr PUNTO operator-(PUNTO a, PUNTO b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr PUNTO operator*(PUNTO a, float k) {
    return {a.x * k, a.y * k};
}

inline float largo(PUNTO a) {
    return std::hypot(a.x, a.y);
}
// The length is floored at 1e-6 so a zero vector comes back as zero instead of dividing by zero;
// any other vector comes back with length 1.
inline PUNTO unitario(PUNTO a) {
    return a * (1.0f / std::max(largo(a), 1e-6f));
}
// Rotation by angulo radians; with y growing downward on screen, a positive angle turns the point
// clockwise.
inline PUNTO girar(PUNTO a, float angulo) {
    const float c = std::cos(angulo);
    const float s = std::sin(angulo);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}
// Unit vector at angulo radians: 0 points right and, because y grows downward, -pi/2 points up.
inline PUNTO direccion(float angulo) {
    return {std::cos(angulo), std::sin(angulo)};
}

// Straight (non-premultiplied) colour, the way an artist thinks of it.
struct COLOR {
    float r;
    float g;
    float b;
    float a = 1.0f;
};

// All channels zero, so it is transparent both as straight and as premultiplied colour.
inline constexpr COLOR transparente{0.0f, 0.0f, 0.0f, 0.0f};

// Colour channels are given as 0–255 integers and mapped to 0..1, while alpha is already a
// fraction: rgb(255, 246, 216, 0.3) is about (1, 0.965, 0.847, 0.3).
constexpr COLOR rgb(int r, int g, int b, float a = 1.0f) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, a};
}

inline float limitar(float v, float bajo = 0.0f, float alto = 1.0f) {
    return std::clamp(v, bajo, alto);
}

// Smoothstep: x is mapped to 0..1 between desde and hasta, clamped, then eased with t²(3 − 2t).
// The bounds may be reversed for a falling ramp: escalon(160, 112, x) is 1 at x = 112 and 0 at x =
// 160. desde must differ from hasta.
inline float escalon(float desde, float hasta, float x) {
    const float t = limitar((x - desde) / (hasta - desde));
    return t * t * (3.0f - 2.0f * t);
}

// Linear blend of all four straight channels; t is not clamped, so callers that need 0..1 limit it
// themselves.
inline COLOR mezcla(COLOR p, COLOR q, float t) {
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

inline COLOR con_alfa(COLOR c, float a) {
    return {c.r, c.g, c.b, a};
}
// Brightens or darkens the colour channels by k, each clamped to 0..1, leaving alpha as it was.
inline COLOR por_luz(COLOR c, float k) {
    return {limitar(c.r * k), limitar(c.g * k), limitar(c.b * k), c.a};
}

// Colours handed to Allegro primitives and the default blender are premultiplied, so each colour
// channel is scaled by alpha here.
inline ALLEGRO_COLOR premultiplicado(COLOR c) {
    return al_map_rgba_f(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
}

struct PARADA {
    float posicion;
    COLOR color;
};

// Piecewise-linear colour ramp. The stops must be in ascending position and the span non-empty;
// positions before the first or after the last stop take that stop's colour. With the sea's stops
// at 4 and 22, position 13 gives t = 0.5, halfway between those two colours.
inline COLOR degradado(std::span<const PARADA> paradas, float posicion) {
    if (posicion <= paradas.front().posicion) return paradas.front().color;
    for (std::size_t i = 1; i < paradas.size(); ++i) {
        if (posicion <= paradas[i].posicion) {
            const PARADA& antes = paradas[i - 1];
            const float t = (posicion - antes.posicion) / (paradas[i].posicion - antes.posicion);
            return mezcla(antes.color, paradas[i].color, t);
        }
    }
    return paradas.back().color;
}

// A seeded generator of our own keeps every build's art identical, whatever the C library does.
class AZAR {
public:
    // The whole sequence follows from the seed, so each extra or missing call shifts every later
    // value drawn from the same AZAR.
    explicit AZAR(std::uint64_t semilla) : estado(semilla) {}

    // Keeps the top 24 bits of the next output and divides by 2^24, giving a fraction in [0, 1)
    // that is then stretched over [bajo, alto).
    float entre(float bajo, float alto) {
        return bajo + (alto - bajo) * static_cast<float>(siguiente() >> 40) / static_cast<float>(1 << 24);
    }

    // Box–Muller transform giving a standard normal value. u starts at 1e-6 so log never sees
    // zero, which also bounds the result to about ±5.26, sqrt(−2 ln 1e-6).
    float normal() {
        const float u = entre(1e-6f, 1.0f);
        const float v = entre(0.0f, 1.0f);
        return std::sqrt(-2.0f * std::log(u)) * std::cos(2.0f * pi * v);
    }

private:
    // Advances the state by a fixed step and scrambles the result with shifts and multiplies; the
    // state is the only memory, so the same seed replays the same stream.
    std::uint64_t siguiente() {
        std::uint64_t z = (estado += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    std::uint64_t estado;
};

// Stateless hash of an integer lattice point and a seed, giving a value in [0, 1) from its low 24
// bits. Unlike AZAR it does not depend on call order: the same (x, y, semilla) always yields the
// same value.
inline float azar_en(int x, int y, std::uint32_t semilla) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^
                      semilla * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0x1000000);
}

// Value noise: random values sit on integer corners and are blended bilinearly with smoothstep
// weights, so the field is continuous and stays in [0, 1). At x = 2.5 the weight tx is 0.5,
// halfway between the corners at 2 and 3.
inline float ruido(float x, float y, std::uint32_t semilla) {
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const float tx = escalon(0.0f, 1.0f, x - fx);
    const float ty = escalon(0.0f, 1.0f, y - fy);
    const float arriba = azar_en(ix, iy, semilla) + (azar_en(ix + 1, iy, semilla) - azar_en(ix, iy, semilla)) * tx;
    const float abajo =
        azar_en(ix, iy + 1, semilla) + (azar_en(ix + 1, iy + 1, semilla) - azar_en(ix, iy + 1, semilla)) * tx;
    return arriba + (abajo - arriba) * ty;
}

// Sums octaves of ruido, each at twice the frequency, half the weight and a seed offset by 101,
// then divides by the total weight so the result stays in [0, 1): three octaves weigh 1 + 0.5 +
// 0.25 = 1.75. octavas must be at least 1, or total stays zero.
inline float ruido_fractal(float x, float y, std::uint32_t semilla, int octavas) {
    float suma = 0.0f;
    float peso = 1.0f;
    float total = 0.0f;
    for (int o = 0; o < octavas; ++o) {
        suma += peso * ruido(x, y, semilla + static_cast<std::uint32_t>(o) * 101u);
        total += peso;
        x *= 2.0f;
        y *= 2.0f;
        peso *= 0.5f;
    }
    return suma / total;
}

// Signed distance to a rounded rectangle: negative inside.
inline float distancia_rectangulo(PUNTO p, float x0, float y0, float x1, float y1, float radio) {
    // Folds p into one quadrant about the centre; qx and qy are how far p lies beyond the inner
    // rectangle shrunk by radio on each side.
    const float qx = std::abs(p.x - (x0 + x1) / 2) - ((x1 - x0) / 2 - radio);
    const float qy = std::abs(p.y - (y0 + y1) / 2) - ((y1 - y0) / 2 - radio);
    const float fuera = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    // Outside, fuera is the distance to that inner rectangle; inside, the larger of qx and qy is
    // the negative depth; subtracting radio rounds the corners.
    return fuera + std::min(std::max(qx, qy), 0.0f) - radio;
}

// Turns a signed distance in pixels into coverage over a one-pixel edge: d = −0.5 gives 1, d = 0
// gives 0.5, d = 0.5 gives 0.
inline float cobertura(float distancia) {
    return limitar(0.5f - distancia);
}

// A picture being painted, escala times finer than the file it becomes.
class LIENZO {
public:
    // Sets Allegro's new-bitmap flags and format to a float ABGR memory bitmap, which stay set for
    // any later creation, and allocates ancho·escala by alto·escala pixels. The clear goes through
    // dibujar so the previous target bitmap is restored.
    LIENZO(int ancho_archivo, int alto_archivo, int escala_pintura = 1)
        : ancho(ancho_archivo), alto(alto_archivo), escala(escala_pintura) {
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_F32);
        mapa = al_create_bitmap(ancho * escala, alto * escala);
        if (mapa == nullptr)
            throw std::runtime_error("cannot create a " + std::to_string(ancho) + "x" + std::to_string(alto) +
                                     " bitmap");
        dibujar([] { al_clear_to_color(al_map_rgba_f(0, 0, 0, 0)); });
    }
    // Takes ownership of the bitmap and leaves otro holding null, so only one destructor frees it;
    // painters return their canvases by value through this.
    LIENZO(LIENZO&& otro) noexcept
        : ancho(otro.ancho), alto(otro.alto), escala(otro.escala), mapa(std::exchange(otro.mapa, nullptr)) {}
    LIENZO(const LIENZO&) = delete;
    LIENZO& operator=(const LIENZO&) = delete;
    // Assignment is deleted, so a canvas cannot be overwritten, only moved into a new one.
    LIENZO& operator=(LIENZO&&) = delete;
    ~LIENZO() {
        if (mapa != nullptr) al_destroy_bitmap(mapa);
    }

    // Allegro drawing in the file's own coordinates; the default blender composes premultiplied colours.
    template <class PINTURA>
    void dibujar(PINTURA&& pintura) {
        ALLEGRO_STATE estado;
        // Saves the target, transform and blender so whatever pintura changes is undone
        // afterwards.
        al_store_state(&estado, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_TRANSFORM | ALLEGRO_STATE_BLENDER);
        al_set_target_bitmap(mapa);
        ALLEGRO_TRANSFORM aumento;
        al_identity_transform(&aumento);
        // Scaling by escala lets painters draw in file pixels: with escala 3, a point at x = 10
        // lands on bitmap column 30.
        al_scale_transform(&aumento, static_cast<float>(escala), static_cast<float>(escala));
        al_use_transform(&aumento);
        pintura();
        al_restore_state(&estado);
    }

    // Lays the straight colour color_en(x, y) over every pixel.
    template <class COLOR_EN>
    void pintar_pixeles(COLOR_EN&& color_en) {
        // Source-over compositing of a straight colour onto premultiplied pixels: a colour with
        // alpha 0.25 over an opaque pixel keeps alpha at 1 and adds a quarter of its colour.
        recorrer([&](PUNTO p, float* pixel) {
            const COLOR c = color_en(p);
            const float resto = 1.0f - c.a;
            pixel[0] = c.r * c.a + pixel[0] * resto;
            pixel[1] = c.g * c.a + pixel[1] * resto;
            pixel[2] = c.b * c.a + pixel[2] * resto;
            pixel[3] = c.a + pixel[3] * resto;
        });
    }

    // Opacity of every pixel, row by row; only meaningful at escala 1.
    std::vector<float> opacidades() {
        // One float per bitmap pixel; the reserve covers the file size, which equals the bitmap
        // size only at escala 1.
        std::vector<float> alfas;
        alfas.reserve(static_cast<std::size_t>(ancho) * static_cast<std::size_t>(alto));
        recorrer([&](PUNTO, float* pixel) { alfas.push_back(pixel[3]); });
        return alfas;
    }

    // Reduces the painted bitmap to the file's size and writes it; the float canvas itself is only
    // read.
    void guardar(const std::filesystem::path& ruta) {
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        // Switches the new-bitmap format to 8-bit ABGR for the output, replacing the float format
        // the constructor set.
        al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE);
        const std::unique_ptr<ALLEGRO_BITMAP, decltype(&al_destroy_bitmap)> archivo(al_create_bitmap(ancho, alto),
                                                                                    &al_destroy_bitmap);
        if (!archivo) throw std::runtime_error("cannot create the bitmap for " + ruta.string());
        const ALLEGRO_LOCKED_REGION* fuente =
            al_lock_bitmap(mapa, ALLEGRO_PIXEL_FORMAT_ABGR_F32, ALLEGRO_LOCK_READONLY);
        const ALLEGRO_LOCKED_REGION* destino =
            al_lock_bitmap(archivo.get(), ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
        if (fuente == nullptr || destino == nullptr)
            throw std::runtime_error("cannot lock the bitmaps of " + ruta.string());
        // Each file pixel averages an escala by escala block: 9 samples at escala 3.
        const float muestras = static_cast<float>(escala * escala);
        for (int y = 0; y < alto; ++y) {
            auto* fila = static_cast<unsigned char*>(destino->data) + static_cast<std::ptrdiff_t>(y) * destino->pitch;
            for (int x = 0; x < ancho; ++x) {
                float suma[4] = {0, 0, 0, 0};
                for (int sy = 0; sy < escala; ++sy) {
                    const auto* origen =
                        reinterpret_cast<const float*>(static_cast<const unsigned char*>(fuente->data) +
                                                       static_cast<std::ptrdiff_t>(y * escala + sy) * fuente->pitch);
                    for (int sx = 0; sx < escala; ++sx) {
                        for (int c = 0; c < 4; ++c) suma[c] += origen[(x * escala + sx) * 4 + c];
                    }
                }
                const float alfa = limitar(suma[3] / muestras);
                // A whisper of noise keeps long gradients from banding once they are 8 bits deep.
                const float grano = (azar_en(x, y, 7u) - 0.5f) / 255.0f;
                unsigned char* salida = fila + x * 4;
                for (int c = 0; c < 3; ++c) {
                    // Premultiplied averages are divided by alpha to get straight colour for the
                    // file: a channel averaging 0.2 at alpha 0.5 becomes 0.4. The grain, seeded by
                    // the file pixel, is under half an 8-bit step and is added before rounding.
                    const float recto = alfa > 0.0f ? suma[c] / muestras / alfa : 0.0f;
                    salida[c] = static_cast<unsigned char>(std::lround(limitar(recto + grano) * 255.0f));
                }
                // Alpha takes no grain, so fully transparent and fully opaque pixels stay exactly
                // 0 and 255.
                salida[3] = static_cast<unsigned char>(std::lround(alfa * 255.0f));
            }
        }
        al_unlock_bitmap(archivo.get());
        al_unlock_bitmap(mapa);
        if (!al_save_bitmap(ruta.string().c_str(), archivo.get()))
            throw std::runtime_error("cannot write " + ruta.string());
    }

private:
    // Locks the float bitmap and hands visita each bitmap pixel with its centre in file
    // coordinates: at escala 2, column 3 maps to x = 3.5 × 0.5 = 1.75. Pixels go row by row, left
    // to right, which is the order opacidades returns them in.
    template <class VISITA>
    void recorrer(VISITA&& visita) {
        const ALLEGRO_LOCKED_REGION* region =
            al_lock_bitmap(mapa, ALLEGRO_PIXEL_FORMAT_ABGR_F32, ALLEGRO_LOCK_READWRITE);
        if (region == nullptr) throw std::runtime_error("cannot lock a bitmap");
        const float paso = 1.0f / static_cast<float>(escala);
        for (int y = 0; y < alto * escala; ++y) {
            auto* fila = reinterpret_cast<float*>(static_cast<unsigned char*>(region->data) +
                                                  static_cast<std::ptrdiff_t>(y) * region->pitch);
            for (int x = 0; x < ancho * escala; ++x) {
                visita(PUNTO{(static_cast<float>(x) + 0.5f) * paso, (static_cast<float>(y) + 0.5f) * paso},
                       fila + x * 4);
            }
        }
        al_unlock_bitmap(mapa);
    }

    int ancho;
    int alto;
    int escala;
    // Owned float bitmap; null only after the canvas has been moved from.
    ALLEGRO_BITMAP* mapa;
};

// Primitive vertex at p with zero depth, zero texture coordinates and a premultiplied colour.
inline ALLEGRO_VERTEX vertice(PUNTO p, COLOR c) {
    return {p.x, p.y, 0.0f, 0.0f, 0.0f, premultiplicado(c)};
}

inline void triangulo(std::vector<ALLEGRO_VERTEX>& malla, PUNTO a, COLOR ca, PUNTO b, COLOR cb, PUNTO c, COLOR cc) {
    malla.push_back(vertice(a, ca));
    malla.push_back(vertice(b, cb));
    malla.push_back(vertice(c, cc));
}

inline void dibujar_malla(const std::vector<ALLEGRO_VERTEX>& malla) {
    // Draws the whole vector as an untextured triangle list, three vertices per triangle, with
    // colours interpolated across each triangle.
    al_draw_prim(malla.data(), nullptr, nullptr, 0, static_cast<int>(malla.size()), ALLEGRO_PRIM_TRIANGLE_LIST);
}

// A disc whose opacity falls smoothly from its core (a fraction nucleo of the radius) to nothing at the rim.
inline void disco_suave(PUNTO centro, float radio, COLOR color, float nucleo) {
    // Each of the 48 sectors gets a fan triangle from the centre to the core ring plus 5 bands of
    // two triangles out to the rim: 33 vertices per sector, 1584 in all.
    constexpr int lados = 48;
    constexpr int anillos = 5;
    auto borde = [&](int anillo, int lado) {
        // t runs from 0 at the core ring to 1 at the rim, and alpha eases from color.a to 0 along
        // it; side 48 has the same angle as side 0, closing the disc.
        const float t = static_cast<float>(anillo) / anillos;
        const float r = radio * (nucleo + (1.0f - nucleo) * t);
        return vertice(centro + direccion(2.0f * pi * static_cast<float>(lado) / lados) * r,
                       con_alfa(color, color.a * (1.0f - escalon(0.0f, 1.0f, t))));
    };
    std::vector<ALLEGRO_VERTEX> malla;
    const ALLEGRO_VERTEX medio = vertice(centro, color);
    for (int lado = 0; lado < lados; ++lado) {
        malla.push_back(medio);
        malla.push_back(borde(0, lado));
        malla.push_back(borde(0, lado + 1));
        for (int anillo = 0; anillo < anillos; ++anillo) {
            const ALLEGRO_VERTEX cuadro[4] = {borde(anillo, lado), borde(anillo, lado + 1), borde(anillo + 1, lado + 1),
                                              borde(anillo + 1, lado)};
            malla.insert(malla.end(), {cuadro[0], cuadro[1], cuadro[2], cuadro[0], cuadro[2], cuadro[3]});
        }
    }
    dibujar_malla(malla);
}

#endif
