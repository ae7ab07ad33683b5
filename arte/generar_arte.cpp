// Paints the main menu's pictures at build time, so the repository carries source rather than binary art.
// Usage: generar_arte <run tree> <title font .ttf>
//
// Everything is composed premultiplied in float bitmaps (Allegro's default blender expects that) and
// turned into straight alpha only when written, because Allegro premultiplies PNGs again on loading.
// Pictures with fine geometry are painted at a multiple of their size and box-filtered down, since
// Allegro's software rasteriser does not antialias.

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr float pi = 3.14159265358979f;

struct Punto {
    float x;
    float y;
};

constexpr Punto operator+(Punto a, Punto b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Punto operator-(Punto a, Punto b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Punto operator*(Punto a, float k) {
    return {a.x * k, a.y * k};
}

float largo(Punto a) {
    return std::hypot(a.x, a.y);
}
Punto unitario(Punto a) {
    return a * (1.0f / std::max(largo(a), 1e-6f));
}
Punto girar(Punto a, float angulo) {
    const float c = std::cos(angulo);
    const float s = std::sin(angulo);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}
Punto direccion(float angulo) {
    return {std::cos(angulo), std::sin(angulo)};
}

// Straight (non-premultiplied) colour, the way an artist thinks of it.
struct Color {
    float r;
    float g;
    float b;
    float a = 1.0f;
};

constexpr Color transparente{0.0f, 0.0f, 0.0f, 0.0f};

constexpr Color rgb(int r, int g, int b, float a = 1.0f) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, a};
}

float limitar(float v, float bajo = 0.0f, float alto = 1.0f) {
    return std::clamp(v, bajo, alto);
}

float escalon(float desde, float hasta, float x) {
    const float t = limitar((x - desde) / (hasta - desde));
    return t * t * (3.0f - 2.0f * t);
}

Color mezcla(Color p, Color q, float t) {
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

Color con_alfa(Color c, float a) {
    return {c.r, c.g, c.b, a};
}
Color por_luz(Color c, float k) {
    return {limitar(c.r * k), limitar(c.g * k), limitar(c.b * k), c.a};
}

ALLEGRO_COLOR premultiplicado(Color c) {
    return al_map_rgba_f(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
}

struct Parada {
    float posicion;
    Color color;
};

Color degradado(std::span<const Parada> paradas, float posicion) {
    if (posicion <= paradas.front().posicion) return paradas.front().color;
    for (std::size_t i = 1; i < paradas.size(); ++i) {
        if (posicion <= paradas[i].posicion) {
            const Parada& antes = paradas[i - 1];
            const float t = (posicion - antes.posicion) / (paradas[i].posicion - antes.posicion);
            return mezcla(antes.color, paradas[i].color, t);
        }
    }
    return paradas.back().color;
}

// A seeded generator of our own keeps every build's art identical, whatever the C library does.
class Azar {
public:
    explicit Azar(std::uint64_t semilla) : estado_(semilla) {}

    float entre(float bajo, float alto) {
        return bajo + (alto - bajo) * static_cast<float>(siguiente() >> 40) / static_cast<float>(1 << 24);
    }

    float normal() {
        const float u = entre(1e-6f, 1.0f);
        const float v = entre(0.0f, 1.0f);
        return std::sqrt(-2.0f * std::log(u)) * std::cos(2.0f * pi * v);
    }

private:
    std::uint64_t siguiente() {
        std::uint64_t z = (estado_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    std::uint64_t estado_;
};

float azar_en(int x, int y, std::uint32_t semilla) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^
                      semilla * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0x1000000);
}

float ruido(float x, float y, std::uint32_t semilla) {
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

float ruido_fractal(float x, float y, std::uint32_t semilla, int octavas) {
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
float distancia_rectangulo(Punto p, float x0, float y0, float x1, float y1, float radio) {
    const float qx = std::abs(p.x - (x0 + x1) / 2) - ((x1 - x0) / 2 - radio);
    const float qy = std::abs(p.y - (y0 + y1) / 2) - ((y1 - y0) / 2 - radio);
    const float fuera = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return fuera + std::min(std::max(qx, qy), 0.0f) - radio;
}

float cobertura(float distancia) {
    return limitar(0.5f - distancia);
}

// A picture being painted, escala times finer than the file it becomes.
class Lienzo {
public:
    Lienzo(int ancho, int alto, int escala = 1) : ancho_(ancho), alto_(alto), escala_(escala) {
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_F32);
        mapa_ = al_create_bitmap(ancho * escala, alto * escala);
        if (mapa_ == nullptr)
            throw std::runtime_error("cannot create a " + std::to_string(ancho) + "x" + std::to_string(alto) +
                                     " bitmap");
        dibujar([] { al_clear_to_color(al_map_rgba_f(0, 0, 0, 0)); });
    }
    Lienzo(Lienzo&& otro) noexcept
        : ancho_(otro.ancho_), alto_(otro.alto_), escala_(otro.escala_), mapa_(std::exchange(otro.mapa_, nullptr)) {}
    Lienzo(const Lienzo&) = delete;
    Lienzo& operator=(const Lienzo&) = delete;
    Lienzo& operator=(Lienzo&&) = delete;
    ~Lienzo() {
        if (mapa_ != nullptr) al_destroy_bitmap(mapa_);
    }

    // Allegro drawing in the file's own coordinates; the default blender composes premultiplied colours.
    template <class Pintura>
    void dibujar(Pintura&& pintura) {
        ALLEGRO_STATE estado;
        al_store_state(&estado, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_TRANSFORM | ALLEGRO_STATE_BLENDER);
        al_set_target_bitmap(mapa_);
        ALLEGRO_TRANSFORM escala;
        al_identity_transform(&escala);
        al_scale_transform(&escala, static_cast<float>(escala_), static_cast<float>(escala_));
        al_use_transform(&escala);
        pintura();
        al_restore_state(&estado);
    }

    // Lays the straight colour color_en(x, y) over every pixel.
    template <class ColorEn>
    void pintar_pixeles(ColorEn&& color_en) {
        recorrer([&](Punto p, float* pixel) {
            const Color c = color_en(p);
            const float resto = 1.0f - c.a;
            pixel[0] = c.r * c.a + pixel[0] * resto;
            pixel[1] = c.g * c.a + pixel[1] * resto;
            pixel[2] = c.b * c.a + pixel[2] * resto;
            pixel[3] = c.a + pixel[3] * resto;
        });
    }

    // Opacity of every pixel, row by row; only meaningful at escala 1.
    std::vector<float> opacidades() {
        std::vector<float> alfas;
        alfas.reserve(static_cast<std::size_t>(ancho_) * static_cast<std::size_t>(alto_));
        recorrer([&](Punto, float* pixel) { alfas.push_back(pixel[3]); });
        return alfas;
    }

    void guardar(const fs::path& ruta) {
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE);
        const std::unique_ptr<ALLEGRO_BITMAP, decltype(&al_destroy_bitmap)> archivo(al_create_bitmap(ancho_, alto_),
                                                                                    &al_destroy_bitmap);
        if (!archivo) throw std::runtime_error("cannot create the bitmap for " + ruta.string());
        const ALLEGRO_LOCKED_REGION* fuente =
            al_lock_bitmap(mapa_, ALLEGRO_PIXEL_FORMAT_ABGR_F32, ALLEGRO_LOCK_READONLY);
        const ALLEGRO_LOCKED_REGION* destino =
            al_lock_bitmap(archivo.get(), ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
        if (fuente == nullptr || destino == nullptr)
            throw std::runtime_error("cannot lock the bitmaps of " + ruta.string());
        const float muestras = static_cast<float>(escala_ * escala_);
        for (int y = 0; y < alto_; ++y) {
            auto* fila = static_cast<unsigned char*>(destino->data) + static_cast<std::ptrdiff_t>(y) * destino->pitch;
            for (int x = 0; x < ancho_; ++x) {
                float suma[4] = {0, 0, 0, 0};
                for (int sy = 0; sy < escala_; ++sy) {
                    const auto* origen =
                        reinterpret_cast<const float*>(static_cast<const unsigned char*>(fuente->data) +
                                                       static_cast<std::ptrdiff_t>(y * escala_ + sy) * fuente->pitch);
                    for (int sx = 0; sx < escala_; ++sx) {
                        for (int c = 0; c < 4; ++c) suma[c] += origen[(x * escala_ + sx) * 4 + c];
                    }
                }
                const float alfa = limitar(suma[3] / muestras);
                // A whisper of noise keeps long gradients from banding once they are 8 bits deep.
                const float grano = (azar_en(x, y, 7u) - 0.5f) / 255.0f;
                unsigned char* salida = fila + x * 4;
                for (int c = 0; c < 3; ++c) {
                    const float recto = alfa > 0.0f ? suma[c] / muestras / alfa : 0.0f;
                    salida[c] = static_cast<unsigned char>(std::lround(limitar(recto + grano) * 255.0f));
                }
                salida[3] = static_cast<unsigned char>(std::lround(alfa * 255.0f));
            }
        }
        al_unlock_bitmap(archivo.get());
        al_unlock_bitmap(mapa_);
        if (!al_save_bitmap(ruta.string().c_str(), archivo.get()))
            throw std::runtime_error("cannot write " + ruta.string());
    }

private:
    template <class Visita>
    void recorrer(Visita&& visita) {
        const ALLEGRO_LOCKED_REGION* region =
            al_lock_bitmap(mapa_, ALLEGRO_PIXEL_FORMAT_ABGR_F32, ALLEGRO_LOCK_READWRITE);
        if (region == nullptr) throw std::runtime_error("cannot lock a bitmap");
        const float paso = 1.0f / static_cast<float>(escala_);
        for (int y = 0; y < alto_ * escala_; ++y) {
            auto* fila = reinterpret_cast<float*>(static_cast<unsigned char*>(region->data) +
                                                  static_cast<std::ptrdiff_t>(y) * region->pitch);
            for (int x = 0; x < ancho_ * escala_; ++x) {
                visita(Punto{(static_cast<float>(x) + 0.5f) * paso, (static_cast<float>(y) + 0.5f) * paso},
                       fila + x * 4);
            }
        }
        al_unlock_bitmap(mapa_);
    }

    int ancho_;
    int alto_;
    int escala_;
    ALLEGRO_BITMAP* mapa_;
};

// ---------------------------------------------------------------- drawing with Allegro primitives

ALLEGRO_VERTEX vertice(Punto p, Color c) {
    return {p.x, p.y, 0.0f, 0.0f, 0.0f, premultiplicado(c)};
}

void triangulo(std::vector<ALLEGRO_VERTEX>& malla, Punto a, Color ca, Punto b, Color cb, Punto c, Color cc) {
    malla.push_back(vertice(a, ca));
    malla.push_back(vertice(b, cb));
    malla.push_back(vertice(c, cc));
}

void dibujar_malla(const std::vector<ALLEGRO_VERTEX>& malla) {
    al_draw_prim(malla.data(), nullptr, nullptr, 0, static_cast<int>(malla.size()), ALLEGRO_PRIM_TRIANGLE_LIST);
}

// A disc whose opacity falls smoothly from its core (a fraction nucleo of the radius) to nothing at the rim.
void disco_suave(Punto centro, float radio, Color color, float nucleo) {
    constexpr int lados = 48;
    constexpr int anillos = 5;
    auto borde = [&](int anillo, int lado) {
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

// ---------------------------------------------------------------- sky, sun and sea

constexpr Punto sol{400.0f, 345.0f};
constexpr float horizonte = 487.0f;

Lienzo pintar_cielo() {
    static constexpr Parada azul[] = {
        {0.0f, rgb(22, 84, 186)},     {170.0f, rgb(44, 124, 214)},     {330.0f, rgb(110, 180, 236)},
        {430.0f, rgb(176, 218, 246)}, {horizonte, rgb(222, 238, 246)},
    };
    Lienzo cielo(800, 600);
    cielo.pintar_pixeles([](Punto p) {
        const Color base = degradado(azul, p.y);
        const float d = largo(p - sol);
        const float halo =
            0.55f * std::exp(-(d * d) / (170.0f * 170.0f)) + 0.35f * std::exp(-(d * d) / (60.0f * 60.0f));
        const Color calido = mezcla(base, rgb(255, 246, 214), limitar(halo));
        return mezcla(calido, rgb(255, 255, 246), 1.0f - escalon(26.0f, 34.0f, d));
    });
    return cielo;
}

Lienzo pintar_rayo_de_sol() {
    constexpr Punto vertice_rayo{50.0f, 555.0f};
    Lienzo rayo(100, 560, 2);
    rayo.pintar_pixeles([&](Punto p) {
        const float subida = vertice_rayo.y - p.y;
        if (subida <= 0.0f) return transparente;
        const float media_anchura = vertice_rayo.x * subida / vertice_rayo.y;
        const float u = (p.x - vertice_rayo.x) / media_anchura;
        if (std::abs(u) >= 1.0f) return transparente;
        const float lateral = (1.0f - u * u) * (1.0f - u * u);
        const float lejania = std::pow(1.0f - subida / vertice_rayo.y, 1.1f);
        return rgb(255, 246, 216, 0.3f * lateral * lejania);
    });
    return rayo;
}

Lienzo pintar_mar() {
    static constexpr Parada agua[] = {
        {0.0f, rgb(18, 74, 128)},   {4.0f, rgb(26, 96, 152)},    {22.0f, rgb(32, 128, 178)},
        {50.0f, rgb(52, 168, 196)}, {113.0f, rgb(64, 184, 204)},
    };
    Lienzo mar(800, 113, 2);
    mar.pintar_pixeles([](Punto p) {
        // Ripples stretch sideways and grow toward the viewer.
        const float cerca = 1.0f + p.y * 0.09f;
        const float onda = ruido_fractal(p.x / (26.0f * cerca), p.y / (1.4f * cerca), 11u, 3);
        const float columna = std::exp(-std::pow((p.x - sol.x) / (70.0f + p.y * 2.5f), 2.0f));
        const float reflejo = columna * escalon(0.55f, 0.8f, onda) * 0.7f;
        const Color base = por_luz(degradado(agua, p.y), 0.9f + 0.22f * onda);
        return mezcla(base, rgb(236, 248, 252), reflejo);
    });
    mar.dibujar([] {
        Azar azar(0x5e1a);
        for (int i = 0; i < 420; ++i) {
            const float y = 1.0f + 58.0f * std::pow(azar.entre(0.0f, 1.0f), 1.2f);
            const bool en_la_estela = i % 2 == 0;
            const float x = en_la_estela ? sol.x + azar.normal() * (45.0f + y * 2.2f) : azar.entre(0.0f, 800.0f);
            const float rx = (0.8f + y * 0.13f) * azar.entre(0.5f, 1.5f);
            const float ry = 0.35f + y * 0.014f;
            const float brillo = en_la_estela ? azar.entre(0.55f, 0.95f) : azar.entre(0.25f, 0.6f);
            al_draw_filled_ellipse(x, y, rx, ry, premultiplicado(rgb(250, 254, 255, brillo)));
        }
    });
    return mar;
}

// ---------------------------------------------------------------- clouds

struct Bocanada {
    Punto centro;
    float radio;
};

struct TonoNube {
    Color sombra;
    Color luz;
    float base;  // the flat underside, where the cloud is greyest
};

// The puffs melt into one smooth body; each bulge is lit from above on its own, which makes it billow.
Color color_de_nube(std::span<const Bocanada> bocanadas, const TonoNube& tono, Punto p, std::uint32_t semilla) {
    constexpr float blandura = 4.5f;
    constexpr Punto sol_alto{-0.34f, -0.94f};
    float peso_total = 0.0f;
    Punto normal{0.0f, 0.0f};
    for (const Bocanada& b : bocanadas) {
        const Punto desde = p - b.centro;
        const float peso = std::exp((b.radio - largo(desde)) / blandura);
        peso_total += peso;
        normal = normal + desde * (peso / b.radio);
    }
    if (peso_total < 1e-12f) return transparente;
    const float hondura = blandura * std::log(peso_total);
    const float flecos = (ruido_fractal(p.x / 7.0f, p.y / 7.0f, semilla, 3) - 0.5f) * 6.0f;
    const float cubre = escalon(-3.0f, 3.0f, hondura + flecos);
    if (cubre <= 0.0f) return transparente;
    normal = normal * (1.0f / peso_total);
    const float de_cara = 0.6f + 0.55f * (normal.x * sol_alto.x + normal.y * sol_alto.y);
    const float bajos = escalon(tono.base - 45.0f, tono.base, p.y);
    const Color c = mezcla(tono.sombra, tono.luz, limitar(de_cara - 0.35f * bajos));
    return con_alfa(c, cubre * (0.78f + 0.22f * escalon(0.0f, 18.0f, hondura)));
}

// A cumulus: a row of puffs along the flat base and a taller heap of them over the middle.
std::vector<Bocanada> bocanadas_de_cumulo(float ancho, float alto, std::uint64_t semilla) {
    static constexpr Bocanada plantilla[] = {
        {{0.1f, 0.68f}, 0.13f},  {{0.22f, 0.64f}, 0.19f}, {{0.36f, 0.61f}, 0.22f}, {{0.52f, 0.6f}, 0.23f},
        {{0.67f, 0.62f}, 0.21f}, {{0.8f, 0.65f}, 0.17f},  {{0.9f, 0.69f}, 0.12f},  {{0.2f, 0.5f}, 0.15f},
        {{0.31f, 0.4f}, 0.2f},   {{0.46f, 0.31f}, 0.27f}, {{0.61f, 0.38f}, 0.22f}, {{0.74f, 0.48f}, 0.17f},
    };
    Azar azar(semilla);
    std::vector<Bocanada> bocanadas;
    for (const Bocanada& b : plantilla) {
        bocanadas.push_back(
            {{(b.centro.x + azar.entre(-0.02f, 0.02f)) * ancho, (b.centro.y + azar.entre(-0.03f, 0.03f)) * alto},
             b.radio * alto * azar.entre(0.9f, 1.1f)});
    }
    return bocanadas;
}

Lienzo pintar_cumulo(int ancho, int alto, std::uint64_t semilla) {
    const float base = static_cast<float>(alto) * 0.8f;
    const std::vector<Bocanada> bocanadas =
        bocanadas_de_cumulo(static_cast<float>(ancho), static_cast<float>(alto), semilla);
    const TonoNube tono{rgb(176, 194, 222), rgb(255, 255, 255), base};
    Lienzo nube(ancho, alto);
    nube.pintar_pixeles([&](Punto p) {
        // Fair-weather clouds sit on a flat base.
        const Color c = color_de_nube(bocanadas, tono, p, static_cast<std::uint32_t>(semilla));
        return con_alfa(c, c.a * (1.0f - escalon(base - 3.0f, base + 6.0f, p.y)));
    });
    return nube;
}

Lienzo pintar_banco_de_nubes() {
    constexpr float ancho = 800.0f;
    constexpr float alto = 150.0f;
    constexpr float arriba_en_pantalla = 328.0f;
    Azar azar(0xba17c0);
    std::vector<Bocanada> bocanadas;
    // The bank dips where the sun stands, so the sun stays in sight.
    auto lejos_del_sol = [](float x) { return escalon(40.0f, 220.0f, std::abs(x - sol.x)); };
    for (float x = -30.0f; x < ancho + 40.0f; x += azar.entre(40.0f, 70.0f)) {
        const float radio = azar.entre(22.0f, 36.0f) * (0.7f + 0.3f * lejos_del_sol(x));
        bocanadas.push_back({{x, 58.0f + 34.0f * (1.0f - lejos_del_sol(x)) + azar.entre(-8.0f, 8.0f)}, radio});
    }
    for (float x = -20.0f; x < ancho + 40.0f; x += azar.entre(30.0f, 48.0f)) {
        const float radio = azar.entre(26.0f, 44.0f);
        bocanadas.push_back({{x, 104.0f + 12.0f * (1.0f - lejos_del_sol(x)) + azar.entre(-6.0f, 6.0f)}, radio});
    }
    const TonoNube bruma{rgb(192, 210, 232), rgb(252, 252, 250), 120.0f};
    Lienzo banco(800, 150);
    banco.pintar_pixeles([&](Punto p) {
        const Color c = color_de_nube(bocanadas, bruma, p, 0xba17u);
        const float cerca_del_sol = std::exp(-std::pow(largo(p + Punto{0.0f, arriba_en_pantalla} - sol) / 70.0f, 2.0f));
        const float desvanecer = 1.0f - escalon(88.0f, alto - 4.0f, p.y);
        return con_alfa(mezcla(c, rgb(255, 246, 220), 0.5f * cerca_del_sol),
                        c.a * desvanecer * (1.0f - 0.5f * cerca_del_sol));
    });
    return banco;
}

Lienzo pintar_particula() {
    Lienzo particula(160, 5, 2);
    particula.pintar_pixeles([](Punto p) {
        const float dy = (p.y - 2.5f) / 1.35f;
        const float extremos = escalon(0.0f, 48.0f, p.x) * escalon(160.0f, 112.0f, p.x);
        return rgb(255, 255, 250, std::exp(-dy * dy) * extremos);
    });
    return particula;
}

// ---------------------------------------------------------------- palms

// Where the menu puts each palm's pictures, and the pivots it turns them about.
constexpr Punto pivote_tronco{22.5f, 210.0f};
constexpr Punto pivote_copa{157.0f, 137.0f};
constexpr Punto pivote_copa_chica{100.0f, 91.0f};

struct Tronco {
    Punto cima;  // where the fronds spring from, in the trunk's picture
    Punto pie;
    float curva;
    float luz;  // which flank faces the sun: -1 left, +1 right
    std::uint64_t semilla;
};

struct Palmera {
    Tronco tronco;
    Punto tronco_en_pantalla;
};

constexpr Palmera palmera_derecha{{{12.0f, 40.0f}, {30.0f, 420.0f}, 7.0f, -0.45f, 0x7d1}, {665.0f, 345.0f}};
constexpr Palmera palmera_medio{{{30.0f, 28.0f}, {14.0f, 420.0f}, -6.0f, -0.35f, 0x7d2}, {530.0f, 559.0f}};
constexpr Palmera palmera_izquierda{{{31.0f, 36.0f}, {15.0f, 420.0f}, -6.0f, 0.45f, 0x7d3}, {120.0f, 471.0f}};

// The crown is painted so its fronds spring from the trunk's top, wherever the menu puts its pivot.
constexpr Punto origen_de_copa(const Palmera& palmera, Punto pivote, Punto copa_en_pantalla) {
    return pivote + (palmera.tronco_en_pantalla - pivote_tronco + palmera.tronco.cima - copa_en_pantalla);
}

Punto bezier(Punto a, Punto control, Punto b, float t) {
    return a * ((1 - t) * (1 - t)) + control * (2 * t * (1 - t)) + b * (t * t);
}

// A palm trunk reads as a stack of cups: each ring narrow and shadowed where it tucks under the one above.
Lienzo pintar_tronco(const Tronco& tronco) {
    constexpr Color corteza = rgb(150, 112, 72);
    constexpr int columnas = 8;
    constexpr float alto_anillo = 8.5f;
    Lienzo lienzo(45, 420, 3);
    const Punto cima = tronco.cima - Punto{0.0f, 6.0f};
    const Punto medio = (cima + tronco.pie) * 0.5f;
    const Punto control = medio + unitario(Punto{tronco.pie.y - cima.y, cima.x - tronco.pie.x}) * tronco.curva;
    const int anillos = static_cast<int>((tronco.pie.y - cima.y) / alto_anillo);
    auto luz_del_flanco = [&](float u) {
        const float cara = std::cos(std::asin(u) - tronco.luz * 1.1f);
        return 0.42f + 0.72f * std::max(cara, 0.0f);
    };
    Azar azar(tronco.semilla);
    lienzo.dibujar([&] {
        for (int k = 0; k < anillos; ++k) {
            const float t0 = static_cast<float>(k) / anillos;
            const float t1 = static_cast<float>(k + 1) / anillos;
            const Punto arriba = bezier(cima, control, tronco.pie, t0);
            const Punto abajo = bezier(cima, control, tronco.pie, t1);
            const Punto normal = unitario(Punto{abajo.y - arriba.y, arriba.x - abajo.x}) * -1.0f;
            const float ancho_arriba = (17.0f + 9.0f * t0) * 0.84f;
            const float ancho_abajo = 17.0f + 9.0f * t1;
            const Color tono = por_luz(corteza, azar.entre(0.88f, 1.08f));
            std::vector<ALLEGRO_VERTEX> malla;
            for (int c = 0; c < columnas; ++c) {
                const float u0 = -1.0f + 2.0f * static_cast<float>(c) / columnas;
                const float u1 = -1.0f + 2.0f * static_cast<float>(c + 1) / columnas;
                const Punto a0 = arriba + normal * (u0 * ancho_arriba / 2);
                const Punto a1 = arriba + normal * (u1 * ancho_arriba / 2);
                const Punto b0 = abajo + normal * (u0 * ancho_abajo / 2);
                const Punto b1 = abajo + normal * (u1 * ancho_abajo / 2);
                const Color sa0 = por_luz(tono, luz_del_flanco(u0) * 0.62f);
                const Color sa1 = por_luz(tono, luz_del_flanco(u1) * 0.62f);
                const Color sb0 = por_luz(tono, luz_del_flanco(u0));
                const Color sb1 = por_luz(tono, luz_del_flanco(u1));
                triangulo(malla, a0, sa0, a1, sa1, b1, sb1);
                triangulo(malla, a0, sa0, b1, sb1, b0, sb0);
            }
            dibujar_malla(malla);
            for (int hebra = 0; hebra < 3; ++hebra) {
                const float u = azar.entre(-0.7f, 0.7f);
                const Punto desde = arriba + normal * (u * ancho_arriba / 2) + Punto{0.0f, 1.5f};
                al_draw_line(desde.x, desde.y, desde.x + azar.entre(-1.0f, 1.0f), desde.y + azar.entre(2.5f, 5.5f),
                             premultiplicado(rgb(70, 48, 28, 0.45f)), 0.7f);
            }
        }
    });
    return lienzo;
}

struct TonoHoja {
    Color base;
    Color punta;
    Color nervio;
};

struct Fronda {
    float angulo;  // radians, y down: -pi/2 points up
    float largo;
    float caida;  // how far gravity bends it, as a share of its length
    float brillo;
};

// One frond: a drooping midrib with narrow leaflets hanging off both sides.
std::vector<ALLEGRO_VERTEX> malla_de_fronda(Punto origen, const Fronda& f, const TonoHoja& tono, Azar& azar) {
    auto raquis = [&](float s) { return origen + (direccion(f.angulo) * s + Punto{0.0f, f.caida * s * s}) * f.largo; };
    const Color base = por_luz(tono.base, f.brillo);
    const Color punta = por_luz(tono.punta, f.brillo);
    std::vector<ALLEGRO_VERTEX> malla;
    constexpr int pares = 30;
    for (int i = 0; i < pares; ++i) {
        const float s = 0.1f + 0.9f * static_cast<float>(i) / pares;
        const Punto p = raquis(s);
        const Punto tangente = unitario(raquis(s + 0.01f) - p);
        const float largo_foliolo = f.largo * 0.27f * std::sin(pi * (0.16f + 0.84f * s)) * azar.entre(0.85f, 1.1f);
        for (const float lado : {-1.0f, 1.0f}) {
            const float abertura = azar.entre(0.8f, 1.05f);
            const Punto hacia = unitario(girar(tangente, lado * abertura) + Punto{0.0f, 0.55f});
            const Punto lateral{-hacia.y, hacia.x};
            const float grosor = 0.7f + largo_foliolo * 0.07f;
            const Punto mitad = p + hacia * (largo_foliolo * 0.45f);
            const Punto extremo = p + hacia * largo_foliolo + Punto{0.0f, largo_foliolo * 0.18f};
            const Color c_base = por_luz(base, azar.entre(0.85f, 1.05f));
            const Color c_punta = mezcla(base, punta, azar.entre(0.5f, 1.0f));
            triangulo(malla, p, c_base, mitad + lateral * grosor, por_luz(c_punta, 1.08f), extremo, c_punta);
            triangulo(malla, p, c_base, extremo, c_punta, mitad - lateral * grosor, por_luz(c_punta, 0.8f));
        }
    }
    constexpr int tramos = 24;
    for (int i = 0; i < tramos; ++i) {
        const float s0 = static_cast<float>(i) / tramos;
        const float s1 = static_cast<float>(i + 1) / tramos;
        const Punto a = raquis(s0);
        const Punto b = raquis(s1);
        const Punto n = unitario(Punto{a.y - b.y, b.x - a.x});
        const float g0 = 1.8f * (1.0f - s0) + 0.4f;
        const float g1 = 1.8f * (1.0f - s1) + 0.4f;
        const Color c = por_luz(tono.nervio, f.brillo);
        triangulo(malla, a + n * g0, c, a - n * g0, por_luz(c, 0.75f), b - n * g1, por_luz(c, 0.75f));
        triangulo(malla, a + n * g0, c, b - n * g1, por_luz(c, 0.75f), b + n * g1, c);
    }
    return malla;
}

// Shrinks a frond toward its origin until it fits the picture, so no leaflet is cut off square.
void encajar(std::vector<ALLEGRO_VERTEX>& malla, Punto origen, float ancho, float alto) {
    constexpr float margen = 2.0f;
    float k = 1.0f;
    for (const ALLEGRO_VERTEX& v : malla) {
        if (v.x < margen) k = std::min(k, (origen.x - margen) / (origen.x - v.x));
        if (v.x > ancho - margen) k = std::min(k, (ancho - margen - origen.x) / (v.x - origen.x));
        if (v.y < margen) k = std::min(k, (origen.y - margen) / (origen.y - v.y));
        if (v.y > alto - margen) k = std::min(k, (alto - margen - origen.y) / (v.y - origen.y));
    }
    for (ALLEGRO_VERTEX& v : malla) {
        v.x = origen.x + (v.x - origen.x) * k;
        v.y = origen.y + (v.y - origen.y) * k;
    }
}

struct Copa {
    int ancho;
    int alto;
    Punto origen;
    float largo;
    float caida;
    std::vector<float> angulos_en_grados;
    TonoHoja tono;
    bool con_cocos;
    std::uint64_t semilla;
};

void pintar_cocos(Punto origen) {
    constexpr Punto sitios[] = {{-7.0f, 5.0f}, {6.0f, 6.0f}, {-1.0f, 11.0f}, {11.0f, 13.0f}};
    for (const Punto s : sitios) {
        const Punto c = origen + s;
        al_draw_filled_circle(c.x, c.y + 0.8f, 6.6f, premultiplicado(rgb(58, 40, 16)));
        al_draw_filled_circle(c.x, c.y, 6.0f, premultiplicado(rgb(120, 96, 36)));
        disco_suave(c + Punto{-2.0f, -2.2f}, 3.2f, rgb(214, 190, 110, 0.7f), 0.1f);
    }
}

// Fronds reaching up and away are behind the crown; those drooping toward us are in front of it.
Lienzo pintar_copa(const Copa& copa) {
    Lienzo lienzo(copa.ancho, copa.alto, 3);
    Azar azar(copa.semilla);
    std::vector<Fronda> frondas;
    for (const float grados : copa.angulos_en_grados) {
        const float angulo = (grados + azar.entre(-5.0f, 5.0f)) * pi / 180.0f;
        const float hacia_abajo = std::max(std::sin(angulo), 0.0f);
        const float hacia_arriba = std::max(-std::sin(angulo), 0.0f);
        frondas.push_back({angulo, copa.largo * (1.0f - 0.4f * hacia_abajo) * azar.entre(0.9f, 1.05f),
                           copa.caida * (1.0f + 0.5f * hacia_arriba), 0.82f + 0.25f * (std::sin(angulo) + 1.0f) / 2});
    }
    std::sort(frondas.begin(), frondas.end(),
              [](const Fronda& a, const Fronda& b) { return std::sin(a.angulo) < std::sin(b.angulo); });
    lienzo.dibujar([&] {
        for (const Fronda& f : frondas) {
            std::vector<ALLEGRO_VERTEX> malla = malla_de_fronda(copa.origen, f, copa.tono, azar);
            encajar(malla, copa.origen, static_cast<float>(copa.ancho), static_cast<float>(copa.alto));
            dibujar_malla(malla);
        }
        if (copa.con_cocos) pintar_cocos(copa.origen);
    });
    return lienzo;
}

constexpr TonoHoja hoja_exterior{rgb(26, 84, 34), rgb(78, 140, 52), rgb(120, 128, 58)};
constexpr TonoHoja hoja_interior{rgb(58, 132, 44), rgb(150, 204, 78), rgb(170, 176, 82)};

Copa copa_exterior(Punto origen, float largo, std::uint64_t semilla) {
    return {314,           274,   origen, largo, 0.55f, {-165, -138, -112, -88, -62, -36, -12, 14, 42, 140, 166},
            hoja_exterior, false, semilla};
}

Copa copa_interior(int ancho, int alto, Punto origen, float largo, std::uint64_t semilla) {
    return {ancho,         alto, origen, largo, 0.45f, {-150, -122, -98, -76, -52, -26, 6, 30, 150, 174},
            hoja_interior, true, semilla};
}

// ---------------------------------------------------------------- title

struct Fuente {
    std::unique_ptr<ALLEGRO_FONT, decltype(&al_destroy_font)> letra;
    int x;
    int y;
    int ancho;
    int alto;
};

Fuente cargar_fuente(const fs::path& ruta, int tamano, const char* texto) {
    Fuente f{{al_load_ttf_font(ruta.string().c_str(), tamano, 0), &al_destroy_font}, 0, 0, 0, 0};
    if (!f.letra) throw std::runtime_error("cannot load the font " + ruta.string());
    al_get_text_dimensions(f.letra.get(), texto, &f.x, &f.y, &f.ancho, &f.alto);
    return f;
}

Lienzo pintar_titulo(const fs::path& ruta_fuente) {
    constexpr const char* texto = "Velmora";
    constexpr float ancho_letras = 590.0f;
    constexpr float alto_letras = 122.0f;
    constexpr Punto centro{340.0f, 74.0f};
    constexpr float contorno = 5.0f;
    constexpr int ancho = 680;
    constexpr int alto = 170;
    const Fuente prueba = cargar_fuente(ruta_fuente, 100, texto);
    const float escala =
        std::min(ancho_letras / static_cast<float>(prueba.ancho), alto_letras / static_cast<float>(prueba.alto));
    const Fuente fuente = cargar_fuente(ruta_fuente, static_cast<int>(100.0f * escala), texto);
    const Punto esquina{centro.x - static_cast<float>(fuente.ancho) / 2 - static_cast<float>(fuente.x),
                        centro.y - static_cast<float>(fuente.alto) / 2 - static_cast<float>(fuente.y)};
    const float arriba = centro.y - static_cast<float>(fuente.alto) / 2;
    auto letras = [&](Punto desplazamiento, Color color) {
        const Punto p = esquina + desplazamiento;
        al_draw_text(fuente.letra.get(), premultiplicado(color), p.x, p.y, 0, texto);
    };
    auto engordadas = [&](Punto desplazamiento, Color color, float radio) {
        for (float r = radio / 3; r <= radio + 0.01f; r += radio / 3) {
            for (int i = 0; i < 24; ++i)
                letras(desplazamiento + direccion(2.0f * pi * static_cast<float>(i) / 24) * r, color);
        }
    };

    Lienzo titulo(ancho, alto);
    titulo.dibujar([&] {
        for (int i = 0; i < 9; ++i)
            engordadas(Punto{6.0f, 8.0f} + direccion(2.0f * pi * static_cast<float>(i) / 9) * 2.5f,
                       rgb(24, 36, 80, 0.08f), contorno + 1.0f);
        engordadas({0.0f, 0.0f}, rgb(78, 34, 8), contorno);
    });

    Lienzo mascara(ancho, alto);
    mascara.dibujar([&] { letras({0.0f, 0.0f}, rgb(255, 255, 255)); });
    const std::vector<float> relleno = mascara.opacidades();
    static constexpr Parada sol_de_mediodia[] = {
        {0.0f, rgb(255, 250, 196)}, {0.42f, rgb(255, 222, 84)}, {0.5f, rgb(255, 196, 44)},
        {0.8f, rgb(246, 144, 30)},  {1.0f, rgb(226, 102, 22)},
    };
    titulo.pintar_pixeles([&](Punto p) {
        const auto i = static_cast<std::size_t>(p.y) * ancho + static_cast<std::size_t>(p.x);
        const Color c = degradado(sol_de_mediodia, (p.y - arriba) / static_cast<float>(fuente.alto));
        return con_alfa(c, relleno[i]);
    });
    return titulo;
}

// ---------------------------------------------------------------- hall of fame panel and button

// Wide enough for the 32-character column header in the window's monospaced font.
Lienzo pintar_panel() {
    constexpr float ancho = 372.0f;
    constexpr float alto = 360.0f;
    Lienzo panel(372, 360);
    panel.pintar_pixeles([](Punto p) {
        const float d = distancia_rectangulo(p, 0.5f, 0.5f, ancho - 0.5f, alto - 0.5f, 18.0f);
        const float hondo = -d;
        const Color madera =
            por_luz(rgb(168, 116, 64), 0.9f + 0.25f * std::exp(-std::pow((hondo - 3.0f) / 1.2f, 2.0f)) +
                                           0.1f * ruido_fractal(p.x / 30.0f, p.y / 3.0f, 5u, 2));
        const Color pergamino = por_luz(mezcla(rgb(253, 247, 228), rgb(242, 228, 194), p.y / alto),
                                        (1.0f - 0.09f * std::exp(-(hondo - 7.0f) / 12.0f)) *
                                            (0.97f + 0.05f * ruido_fractal(p.x / 9.0f, p.y / 9.0f, 9u, 3)));
        Color c = mezcla(rgb(92, 56, 26), madera, escalon(1.0f, 2.2f, hondo));
        c = mezcla(c, rgb(104, 66, 32), escalon(5.0f, 5.8f, hondo));
        c = mezcla(c, con_alfa(pergamino, 0.96f), escalon(6.6f, 7.4f, hondo));
        return con_alfa(c, c.a * cobertura(d));
    });
    panel.pintar_pixeles([](Punto p) {
        const int fila = static_cast<int>(std::floor((p.y - 49.0f) / 20.0f));
        if (fila < 0 || fila >= 15 || fila % 2 == 0) return transparente;
        const float arriba = 49.0f + 20.0f * static_cast<float>(fila);
        return rgb(226, 204, 160,
                   0.32f * cobertura(distancia_rectangulo(p, 14.0f, arriba, ancho - 14.0f, arriba + 20.0f, 4.0f)));
    });
    panel.pintar_pixeles([](Punto p) {
        return rgb(222, 190, 132, 0.55f * cobertura(distancia_rectangulo(p, 14.0f, 15.0f, ancho - 14.0f, 44.0f, 7.0f)));
    });
    panel.pintar_pixeles([](Punto p) {
        const float hacia_los_lados = escalon(14.0f, 40.0f, p.x) * escalon(ancho - 14.0f, ancho - 40.0f, p.x);
        return rgb(120, 80, 40, 0.6f * cobertura(std::abs(p.y - 46.0f) - 0.6f) * hacia_los_lados);
    });
    return panel;
}

Lienzo pintar_boton() {
    Lienzo boton(160, 40);
    boton.pintar_pixeles([](Punto p) {
        const float d = distancia_rectangulo(p, 0.5f, 0.5f, 159.5f, 39.5f, 12.0f);
        const Color relleno = mezcla(rgb(255, 206, 96), rgb(232, 132, 40), p.y / 40.0f);
        const float brillo = 0.35f * (1.0f - escalon(4.0f, 20.0f, p.y)) * escalon(-4.0f, -6.0f, d);
        Color c = mezcla(rgb(96, 48, 16), relleno, escalon(-1.6f, -2.6f, d));
        c = mezcla(c, rgb(255, 255, 255), brillo);
        return con_alfa(c, cobertura(d));
    });
    return boton;
}

// ---------------------------------------------------------------- sand and fade

Lienzo pintar_arena() {
    Lienzo arena(800, 62, 2);
    arena.pintar_pixeles([](Punto p) {
        const float orilla = 4.0f + 2.0f * std::sin(p.x * 0.021f) + 1.3f * std::sin(p.x * 0.057f + 1.3f);
        const float hondo = p.y - orilla;
        if (hondo < -2.5f) return transparente;
        const float espuma =
            (1.0f - escalon(0.5f, 2.5f, std::abs(hondo))) * (0.55f + 0.45f * ruido(p.x / 6.0f, p.y / 2.0f, 21u));
        const Color seca = mezcla(rgb(238, 216, 168), rgb(224, 194, 142), limitar((p.y - 14.0f) / 48.0f));
        const Color mojada = rgb(176, 142, 98);
        Color c = mezcla(mojada, seca, escalon(5.0f, 14.0f, hondo));
        const float grano = azar_en(static_cast<int>(p.x * 2.0f), static_cast<int>(p.y * 2.0f), 33u);
        c = por_luz(c, 0.95f + 0.1f * grano + 0.08f * (ruido_fractal(p.x / 40.0f, p.y / 12.0f, 34u, 3) - 0.5f));
        if (grano > 0.985f) c = por_luz(c, 0.72f);
        if (grano < 0.012f) c = mezcla(c, rgb(255, 250, 240), 0.7f);
        c = mezcla(c, rgb(252, 254, 255), espuma);
        return con_alfa(c, hondo < 0.0f ? espuma : 1.0f);
    });
    return arena;
}

Lienzo pintar_fundido() {
    Lienzo fundido(800, 600);
    fundido.dibujar([] { al_clear_to_color(al_map_rgb(0, 0, 0)); });
    return fundido;
}

// ---------------------------------------------------------------- the run tree

void pintar_todo(const fs::path& destino, const fs::path& fuente) {
    for (const char* carpeta : {"imagenes", "menu_img", "MENU_img"}) fs::create_directories(destino / carpeta);
    const fs::path menu = destino / "MENU_img";

    pintar_fundido().guardar(destino / "imagenes/fade.png");
    pintar_particula().guardar(destino / "menu_img/particula.png");
    pintar_cielo().guardar(menu / "fondo_dia.png");
    pintar_rayo_de_sol().guardar(menu / "sunray.png");
    pintar_mar().guardar(menu / "mar_dia.png");
    pintar_cumulo(300, 110, 0xc1).guardar(menu / "nube_izq_dia.png");
    pintar_cumulo(330, 120, 0xc2).guardar(menu / "nube_der_dia.png");
    pintar_banco_de_nubes().guardar(menu / "nube_centro_dia.png");
    pintar_arena().guardar(menu / "arena.png");

    pintar_tronco(palmera_derecha.tronco).guardar(menu / "tronco_palm_derecha.png");
    pintar_tronco(palmera_medio.tronco).guardar(menu / "tronco_palm_medio.png");
    pintar_tronco(palmera_izquierda.tronco).guardar(menu / "tronco_palm_izq.png");

    const Punto derecha = origen_de_copa(palmera_derecha, pivote_copa, {640.0f, 175.0f});
    const Punto medio = origen_de_copa(palmera_medio, pivote_copa, {565.0f, 380.0f});
    const Punto medio_chica = origen_de_copa(palmera_medio, pivote_copa_chica, {510.0f, 330.0f});
    const Punto izquierda = origen_de_copa(palmera_izquierda, pivote_copa, {150.0f, 300.0f});
    pintar_copa(copa_exterior(derecha, 138.0f, 0xd1)).guardar(menu / "rama_ext_palmera_derecha.png");
    pintar_copa(copa_interior(314, 274, derecha, 78.0f, 0xd2)).guardar(menu / "rama_int_palmera_derecha.png");
    pintar_copa(copa_exterior(medio, 118.0f, 0xd3)).guardar(menu / "rama_ext_palmera_medio.png");
    pintar_copa(copa_interior(230, 190, medio_chica, 70.0f, 0xd4)).guardar(menu / "rama_int_palmera_medio.png");
    pintar_copa(copa_exterior(izquierda, 132.0f, 0xd5)).guardar(menu / "rama_ext_palmera_izquierda.png");
    pintar_copa(copa_interior(314, 274, izquierda, 76.0f, 0xd6)).guardar(menu / "rama_int_palmera_izquierda.png");

    pintar_titulo(fuente).guardar(menu / "velmora.png");
    pintar_panel().guardar(menu / "menu.png");
    pintar_boton().guardar(menu / "boton_menu.png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "generar_arte") << " <run tree> <title font .ttf>\n";
        return 2;
    }
    if (!al_init() || !al_init_image_addon() || !al_init_primitives_addon() || !al_init_font_addon() ||
        !al_init_ttf_addon()) {
        std::cerr << "generar_arte: cannot start Allegro and its addons\n";
        return 1;
    }
    try {
        pintar_todo(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "generar_arte: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
