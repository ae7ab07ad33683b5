/*
 * Painters for each menu picture and the table that maps each output path to its painter. Each
 * painter returns a LIENZO, built per pixel with pintar_pixeles or from Allegro primitives inside
 * dibujar, and several share scene constants: sol and horizonte are in the 800×600 sky's
 * coordinates, the cloud bank converts back to them through its own offset, and palm trunks and
 * crowns are aligned through the pivots the menu turns them about. cuadros() keeps the table in
 * static storage; generar_arte looks entries up by path and calls pintar with the title font's
 * path, which only the title uses.
 */
#ifndef VELMORA_ARTE_PINTURAS_H
#define VELMORA_ARTE_PINTURAS_H

// The painters of the menu's pictures, and the table of which file each one makes.

#include "arte/lienzo.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// ---------------------------------------------------------------- sky, sun and sea

inline constexpr PUNTO sol{400.0f, 345.0f};
// Screen y where the sky's gradient ends; below it degradado keeps the last stop's colour.
inline constexpr float horizonte = 487.0f;

// Sky over the full 800×600 picture: a vertical gradient, a warm halo of two Gaussians around sol
// (broad at 170 px, tight at 60 px) and a near-white disc that fades out between 26 and 34 px from
// the sun's centre. At the centre the halo is 0.9, so the base is 90% warm before the disc covers
// it.
inline LIENZO pintar_cielo() {
    static constexpr PARADA azul[] = {
        {0.0f, rgb(22, 84, 186)},     {170.0f, rgb(44, 124, 214)},     {330.0f, rgb(110, 180, 236)},
        {430.0f, rgb(176, 218, 246)}, {horizonte, rgb(222, 238, 246)},
    };
    LIENZO cielo(800, 600);
    cielo.pintar_pixeles([](PUNTO p) {
        const COLOR base = degradado(azul, p.y);
        const float d = largo(p - sol);
        const float halo =
            0.55f * std::exp(-(d * d) / (170.0f * 170.0f)) + 0.35f * std::exp(-(d * d) / (60.0f * 60.0f));
        const COLOR calido = mezcla(base, rgb(255, 246, 214), limitar(halo));
        return mezcla(calido, rgb(255, 255, 246), 1.0f - escalon(26.0f, 34.0f, d));
    });
    return cielo;
}

// A wedge with its apex at (50, 555), widening upward to the full 100 px at y = 0. The half-width
// is 50 × rise / 555, u is the offset across it in −1..1, (1 − u²)² softens the sides, and lejania
// fades alpha from 0.3 at the apex to zero at the top. Painted at escala 2.
inline LIENZO pintar_rayo_de_sol() {
    constexpr PUNTO vertice_rayo{50.0f, 555.0f};
    LIENZO rayo(100, 560, 2);
    rayo.pintar_pixeles([&](PUNTO p) {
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

// Sea strip 113 px tall in its own coordinates; the glitter column and the sparkle wake are
// centred on sol.x in the strip's own x.
inline LIENZO pintar_mar() {
    static constexpr PARADA agua[] = {
        {0.0f, rgb(18, 74, 128)},   {4.0f, rgb(26, 96, 152)},    {22.0f, rgb(32, 128, 178)},
        {50.0f, rgb(52, 168, 196)}, {113.0f, rgb(64, 184, 204)},
    };
    LIENZO mar(800, 113, 2);
    mar.pintar_pixeles([](PUNTO p) {
        // Ripples stretch sideways and grow toward the viewer.
        const float cerca = 1.0f + p.y * 0.09f;
        // Noise scales are divided by cerca, so at y = 100, where cerca is 10, the ripples are ten
        // times larger than at the top row.
        const float onda = ruido_fractal(p.x / (26.0f * cerca), p.y / (1.4f * cerca), 11u, 3);
        // Gaussian column under the sun, 70 px wide at the top and widening 2.5 px per row; only
        // noise above 0.55 catches the light, fully from 0.8.
        const float columna = std::exp(-std::pow((p.x - sol.x) / (70.0f + p.y * 2.5f), 2.0f));
        const float reflejo = columna * escalon(0.55f, 0.8f, onda) * 0.7f;
        const COLOR base = por_luz(degradado(agua, p.y), 0.9f + 0.22f * onda);
        return mezcla(base, rgb(236, 248, 252), reflejo);
    });
    mar.dibujar([] {
        // Fixed seed, so the 420 sparkles fall in the same places each build; even indices cluster
        // in the sun's wake with a normal spread that grows downward, odd ones scatter across the
        // width.
        AZAR azar(0x5e1a);
        for (int i = 0; i < 420; ++i) {
            // The power of 1.2 biases sparkles toward the top of the strip, over y from 1 to 59.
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

struct BOCANADA {
    // Centre and radius in the cloud picture's pixels.
    PUNTO centro;
    float radio;
};

struct TONO_NUBE {
    COLOR sombra;
    COLOR luz;
    float base;  // the flat underside, where the cloud is greyest
};

// The puffs melt into one smooth body; each bulge is lit from above on its own, which makes it billow.
inline COLOR color_de_nube(std::span<const BOCANADA> bocanadas, const TONO_NUBE& tono, PUNTO p, std::uint32_t semilla) {
    // blandura is the softness of the union in pixels: hondura = blandura · ln Σ exp((r − dist) /
    // blandura) is a smooth maximum of each puff's depth r − dist. With one puff of radius 20, a
    // point 10 px from its centre has hondura 10.
    constexpr float blandura = 4.5f;
    // Light direction, up and a little left, with y growing downward.
    constexpr PUNTO sol_alto{-0.34f, -0.94f};
    float peso_total = 0.0f;
    PUNTO normal{0.0f, 0.0f};
    for (const BOCANADA& b : bocanadas) {
        const PUNTO desde = p - b.centro;
        const float peso = std::exp((b.radio - largo(desde)) / blandura);
        peso_total += peso;
        // Each puff adds its outward offset divided by its radius, weighted like the depth, so
        // after normalising the sum acts as a surface normal for the lighting.
        normal = normal + desde * (peso / b.radio);
    }
    // Far from every puff the weights underflow; returning early also keeps log away from zero.
    if (peso_total < 1e-12f) return transparente;
    const float hondura = blandura * std::log(peso_total);
    const float flecos = (ruido_fractal(p.x / 7.0f, p.y / 7.0f, semilla, 3) - 0.5f) * 6.0f;
    // The edge spans hondura −3..3, shifted by up to ±3 px of noise to fray it.
    const float cubre = escalon(-3.0f, 3.0f, hondura + flecos);
    if (cubre <= 0.0f) return transparente;
    normal = normal * (1.0f / peso_total);
    const float de_cara = 0.6f + 0.55f * (normal.x * sol_alto.x + normal.y * sol_alto.y);
    // Within 45 px above tono.base the cloud turns toward sombra.
    const float bajos = escalon(tono.base - 45.0f, tono.base, p.y);
    const COLOR c = mezcla(tono.sombra, tono.luz, limitar(de_cara - 0.35f * bajos));
    // Alpha is 0.78 at the edge and reaches full only 18 px inside, so thin margins stay
    // translucent.
    return con_alfa(c, cubre * (0.78f + 0.22f * escalon(0.0f, 18.0f, hondura)));
}

// A cumulus: a row of puffs along the flat base and a taller heap of them over the middle.
inline std::vector<BOCANADA> bocanadas_de_cumulo(float ancho, float alto, std::uint64_t semilla) {
    // Positions and radii are fractions: x of the width, y and radius of the height. The first
    // seven puffs sit along the base, the last five form the heap.
    static constexpr BOCANADA plantilla[] = {
        {{0.1f, 0.68f}, 0.13f},  {{0.22f, 0.64f}, 0.19f}, {{0.36f, 0.61f}, 0.22f}, {{0.52f, 0.6f}, 0.23f},
        {{0.67f, 0.62f}, 0.21f}, {{0.8f, 0.65f}, 0.17f},  {{0.9f, 0.69f}, 0.12f},  {{0.2f, 0.5f}, 0.15f},
        {{0.31f, 0.4f}, 0.2f},   {{0.46f, 0.31f}, 0.27f}, {{0.61f, 0.38f}, 0.22f}, {{0.74f, 0.48f}, 0.17f},
    };
    AZAR azar(semilla);
    std::vector<BOCANADA> bocanadas;
    for (const BOCANADA& b : plantilla) {
        // The same seed gives the same cloud; jitter is ±2% in x, ±3% in y and ±10% in radius.
        bocanadas.push_back(
            {{(b.centro.x + azar.entre(-0.02f, 0.02f)) * ancho, (b.centro.y + azar.entre(-0.03f, 0.03f)) * alto},
             b.radio * alto * azar.entre(0.9f, 1.1f)});
    }
    return bocanadas;
}

inline LIENZO pintar_cumulo(int ancho, int alto, std::uint64_t semilla) {
    // The base is 80% of the height: for 110 px that is y = 88, and alpha falls to zero by base +
    // 6 = 94.
    const float base = static_cast<float>(alto) * 0.8f;
    const std::vector<BOCANADA> bocanadas =
        bocanadas_de_cumulo(static_cast<float>(ancho), static_cast<float>(alto), semilla);
    const TONO_NUBE tono{rgb(176, 194, 222), rgb(255, 255, 255), base};
    LIENZO nube(ancho, alto);
    nube.pintar_pixeles([&](PUNTO p) {
        // Fair-weather clouds sit on a flat base.
        const COLOR c = color_de_nube(bocanadas, tono, p, static_cast<std::uint32_t>(semilla));
        return con_alfa(c, c.a * (1.0f - escalon(base - 3.0f, base + 6.0f, p.y)));
    });
    return nube;
}

// A wide, low bank made of two rows of puffs at random spacing from a fixed seed.
inline LIENZO pintar_banco_de_nubes() {
    constexpr float ancho = 800.0f;
    constexpr float alto = 150.0f;
    constexpr float arriba_en_pantalla = 328.0f;
    AZAR azar(0xba17c0);
    std::vector<BOCANADA> bocanadas;
    // The bank dips where the sun stands, so the sun stays in sight.
    auto lejos_del_sol = [](float x) { return escalon(40.0f, 220.0f, std::abs(x - sol.x)); };
    // Upper row: near the sun the puffs sit up to 34 px lower and shrink to 70% of their radius,
    // so the ridge dips there; lejos_del_sol is 0 within 40 px of sol.x and 1 beyond 220 px.
    for (float x = -30.0f; x < ancho + 40.0f; x += azar.entre(40.0f, 70.0f)) {
        const float radio = azar.entre(22.0f, 36.0f) * (0.7f + 0.3f * lejos_del_sol(x));
        bocanadas.push_back({{x, 58.0f + 34.0f * (1.0f - lejos_del_sol(x)) + azar.entre(-8.0f, 8.0f)}, radio});
    }
    // Lower row, denser and larger, drops at most 12 px near the sun.
    for (float x = -20.0f; x < ancho + 40.0f; x += azar.entre(30.0f, 48.0f)) {
        const float radio = azar.entre(26.0f, 44.0f);
        bocanadas.push_back({{x, 104.0f + 12.0f * (1.0f - lejos_del_sol(x)) + azar.entre(-6.0f, 6.0f)}, radio});
    }
    const TONO_NUBE bruma{rgb(192, 210, 232), rgb(252, 252, 250), 120.0f};
    LIENZO banco(800, 150);
    banco.pintar_pixeles([&](PUNTO p) {
        const COLOR c = color_de_nube(bocanadas, bruma, p, 0xba17u);
        // Adding arriba_en_pantalla turns the bank's y into the sky's y, so the distance is to the
        // sun itself; within about 70 px the colour warms and alpha halves.
        const float cerca_del_sol = std::exp(-std::pow(largo(p + PUNTO{0.0f, arriba_en_pantalla} - sol) / 70.0f, 2.0f));
        // The bank fades out between y = 88 and 146, so its bottom has no hard edge.
        const float desvanecer = 1.0f - escalon(88.0f, alto - 4.0f, p.y);
        return con_alfa(mezcla(c, rgb(255, 246, 220), 0.5f * cerca_del_sol),
                        c.a * desvanecer * (1.0f - 0.5f * cerca_del_sol));
    });
    return banco;
}

// A 160×5 streak: a Gaussian across its height centred on y = 2.5, tapering to nothing over the
// first and last 48 px.
inline LIENZO pintar_particula() {
    LIENZO particula(160, 5, 2);
    particula.pintar_pixeles([](PUNTO p) {
        const float dy = (p.y - 2.5f) / 1.35f;
        const float extremos = escalon(0.0f, 48.0f, p.x) * escalon(160.0f, 112.0f, p.x);
        return rgb(255, 255, 250, std::exp(-dy * dy) * extremos);
    });
    return particula;
}

// ---------------------------------------------------------------- palms

// The pivots and screen places below must agree with ESCENA_MENU's palm drawing (dibujar_palmeras), which
// turns each layer about its pivot at its place: change one side alone and the crowns part from their trunks.
inline constexpr PUNTO pivote_tronco{22.5f, 210.0f};
inline constexpr PUNTO pivote_copa{157.0f, 137.0f};
inline constexpr PUNTO pivote_copa_chica{100.0f, 91.0f};  // the middle palm's inner crown

struct TRONCO {
    PUNTO cima;  // where the fronds spring from, in the trunk's picture
    PUNTO pie;
    // How far the curve's control point is pushed sideways from the trunk's midpoint, in pixels;
    // the sign picks the side.
    float curva;
    float luz;  // which flank faces the sun: -1 left, +1 right
    std::uint64_t semilla;
};

struct PALMERA {
    TRONCO tronco;
    // Where the menu puts the trunk's pivot on screen, used to line the crowns up with the top of
    // the trunk.
    PUNTO tronco_en_pantalla;
};

inline constexpr PALMERA palmera_derecha{{{12.0f, 40.0f}, {30.0f, 420.0f}, 7.0f, -0.45f, 0x7d1}, {665.0f, 345.0f}};
inline constexpr PALMERA palmera_medio{{{30.0f, 28.0f}, {14.0f, 420.0f}, -6.0f, -0.35f, 0x7d2}, {530.0f, 559.0f}};
inline constexpr PALMERA palmera_izquierda{{{31.0f, 36.0f}, {15.0f, 420.0f}, -6.0f, 0.45f, 0x7d3}, {120.0f, 471.0f}};

// The crown is painted so its fronds spring from the trunk's top, wherever the menu puts its pivot.
constexpr PUNTO origen_de_copa(const PALMERA& palmera, PUNTO pivote, PUNTO copa_en_pantalla) {
    // With the layers unrotated, the trunk's top on screen is tronco_en_pantalla − pivote_tronco +
    // cima; moving it into a crown picture whose pivot sits at copa_en_pantalla adds pivote −
    // copa_en_pantalla. For the right palm: x = 157 + 665 − 22.5 + 12 − 640 = 171.5, y = 137 + 345
    // − 210 + 40 − 175 = 137.
    return pivote + (palmera.tronco_en_pantalla - pivote_tronco + palmera.tronco.cima - copa_en_pantalla);
}

inline constexpr PUNTO origen_copa_derecha = origen_de_copa(palmera_derecha, pivote_copa, {640.0f, 175.0f});
inline constexpr PUNTO origen_copa_medio = origen_de_copa(palmera_medio, pivote_copa, {565.0f, 380.0f});
inline constexpr PUNTO origen_copa_medio_chica = origen_de_copa(palmera_medio, pivote_copa_chica, {510.0f, 330.0f});
inline constexpr PUNTO origen_copa_izquierda = origen_de_copa(palmera_izquierda, pivote_copa, {150.0f, 300.0f});

// Quadratic Bézier from a to b, pulled toward control; t runs from 0 to 1.
inline PUNTO bezier(PUNTO a, PUNTO control, PUNTO b, float t) {
    return a * ((1 - t) * (1 - t)) + control * (2 * t * (1 - t)) + b * (t * t);
}

// A palm trunk reads as a stack of cups: each ring narrow and shadowed where it tucks under the one above.
inline LIENZO pintar_tronco(const TRONCO& tronco) {
    constexpr COLOR corteza = rgb(150, 112, 72);
    constexpr int columnas = 8;
    constexpr float alto_anillo = 8.5f;
    // A 45×420 picture painted at escala 3.
    LIENZO lienzo(45, 420, 3);
    // The rings start 6 px below cima.
    const PUNTO cima = tronco.cima - PUNTO{0.0f, 6.0f};
    const PUNTO medio = (cima + tronco.pie) * 0.5f;
    // Control point: the midpoint pushed perpendicular to the cima–pie line by curva pixels.
    const PUNTO control = medio + unitario(PUNTO{tronco.pie.y - cima.y, cima.x - tronco.pie.x}) * tronco.curva;
    // Whole rings only: for the right palm (420 − 34) / 8.5 = 45.4, so 45 rings.
    const int anillos = static_cast<int>((tronco.pie.y - cima.y) / alto_anillo);
    auto luz_del_flanco = [&](float u) {
        // u across the trunk, from −1 to 1, is taken as the sine of an angle around a cylinder;
        // the cosine against the light offset gives diffuse shading with a floor of 0.42. With luz
        // −0.45 at u = 0 the factor is about 0.42 + 0.72 × 0.88 ≈ 1.05.
        const float cara = std::cos(std::asin(u) - tronco.luz * 1.1f);
        return 0.42f + 0.72f * std::max(cara, 0.0f);
    };
    // One generator serves all rings in order, so adding a draw in one ring changes every ring
    // below it.
    AZAR azar(tronco.semilla);
    lienzo.dibujar([&] {
        for (int k = 0; k < anillos; ++k) {
            const float t0 = static_cast<float>(k) / anillos;
            const float t1 = static_cast<float>(k + 1) / anillos;
            const PUNTO arriba = bezier(cima, control, tronco.pie, t0);
            const PUNTO abajo = bezier(cima, control, tronco.pie, t1);
            // Unit vector across the trunk at this ring; u times half the width reaches the flanks
            // along it.
            const PUNTO normal = unitario(PUNTO{abajo.y - arriba.y, arriba.x - abajo.x}) * -1.0f;
            // Each ring's top is 84% of the width its bottom would have at that height, so it
            // looks tucked under the ring above; widths grow from 17 px at the top to 26 at the
            // foot.
            const float ancho_arriba = (17.0f + 9.0f * t0) * 0.84f;
            const float ancho_abajo = 17.0f + 9.0f * t1;
            const COLOR tono = por_luz(corteza, azar.entre(0.88f, 1.08f));
            std::vector<ALLEGRO_VERTEX> malla;
            for (int c = 0; c < columnas; ++c) {
                const float u0 = -1.0f + 2.0f * static_cast<float>(c) / columnas;
                const float u1 = -1.0f + 2.0f * static_cast<float>(c + 1) / columnas;
                const PUNTO a0 = arriba + normal * (u0 * ancho_arriba / 2);
                const PUNTO a1 = arriba + normal * (u1 * ancho_arriba / 2);
                const PUNTO b0 = abajo + normal * (u0 * ancho_abajo / 2);
                const PUNTO b1 = abajo + normal * (u1 * ancho_abajo / 2);
                // The top vertices get 62% of the light, darkening each ring's upper edge.
                const COLOR sa0 = por_luz(tono, luz_del_flanco(u0) * 0.62f);
                const COLOR sa1 = por_luz(tono, luz_del_flanco(u1) * 0.62f);
                const COLOR sb0 = por_luz(tono, luz_del_flanco(u0));
                const COLOR sb1 = por_luz(tono, luz_del_flanco(u1));
                triangulo(malla, a0, sa0, a1, sa1, b1, sb1);
                triangulo(malla, a0, sa0, b1, sb1, b0, sb0);
            }
            dibujar_malla(malla);
            // Three short dark strokes per ring, starting just below its top, for fibre.
            for (int hebra = 0; hebra < 3; ++hebra) {
                const float u = azar.entre(-0.7f, 0.7f);
                const PUNTO desde = arriba + normal * (u * ancho_arriba / 2) + PUNTO{0.0f, 1.5f};
                al_draw_line(desde.x, desde.y, desde.x + azar.entre(-1.0f, 1.0f), desde.y + azar.entre(2.5f, 5.5f),
                             premultiplicado(rgb(70, 48, 28, 0.45f)), 0.7f);
            }
        }
    });
    return lienzo;
}

struct TONO_HOJA {
    COLOR base;
    COLOR punta;
    COLOR nervio;
};

struct FRONDA {
    float angulo;  // radians, y down: -pi/2 points up
    float largo;
    float caida;  // how far gravity bends it, as a share of its length
    float brillo;
};

// One frond: a drooping midrib with narrow leaflets hanging off both sides.
inline std::vector<ALLEGRO_VERTEX> malla_de_fronda(PUNTO origen, const FRONDA& f, const TONO_HOJA& tono, AZAR& azar) {
    // Midrib position at s from 0 to 1: straight along angulo plus caida·s² downward, all scaled
    // by largo, so the droop grows toward the tip.
    auto raquis = [&](float s) { return origen + (direccion(f.angulo) * s + PUNTO{0.0f, f.caida * s * s}) * f.largo; };
    const COLOR base = por_luz(tono.base, f.brillo);
    const COLOR punta = por_luz(tono.punta, f.brillo);
    std::vector<ALLEGRO_VERTEX> malla;
    constexpr int pares = 30;
    for (int i = 0; i < pares; ++i) {
        // 30 leaflet pairs from s = 0.1 to 0.97; their length follows a sine bump that peaks where
        // 0.16 + 0.84 s = 0.5, at s ≈ 0.4.
        const float s = 0.1f + 0.9f * static_cast<float>(i) / pares;
        const PUNTO p = raquis(s);
        // Tangent by finite difference over a hundredth of the length.
        const PUNTO tangente = unitario(raquis(s + 0.01f) - p);
        const float largo_foliolo = f.largo * 0.27f * std::sin(pi * (0.16f + 0.84f * s)) * azar.entre(0.85f, 1.1f);
        for (const float lado : {-1.0f, 1.0f}) {
            const float abertura = azar.entre(0.8f, 1.05f);
            // Each leaflet leaves the midrib at 0.8 to 1.05 rad from the tangent on its side, then
            // is pulled downward by adding 0.55 in y before renormalising.
            const PUNTO hacia = unitario(girar(tangente, lado * abertura) + PUNTO{0.0f, 0.55f});
            const PUNTO lateral{-hacia.y, hacia.x};
            const float grosor = 0.7f + largo_foliolo * 0.07f;
            const PUNTO mitad = p + hacia * (largo_foliolo * 0.45f);
            const PUNTO extremo = p + hacia * largo_foliolo + PUNTO{0.0f, largo_foliolo * 0.18f};
            const COLOR c_base = por_luz(base, azar.entre(0.85f, 1.05f));
            const COLOR c_punta = mezcla(base, punta, azar.entre(0.5f, 1.0f));
            // Two triangles make a diamond from the midrib through the widened middle to a tip
            // dropped a further 18% of the length; one flank is lightened and the other darkened.
            triangulo(malla, p, c_base, mitad + lateral * grosor, por_luz(c_punta, 1.08f), extremo, c_punta);
            triangulo(malla, p, c_base, extremo, c_punta, mitad - lateral * grosor, por_luz(c_punta, 0.8f));
        }
    }
    // Midrib strip in 24 segments, half-width tapering from 2.2 px at the base to 0.4 at the tip,
    // appended after the leaflets so it draws over them.
    constexpr int tramos = 24;
    for (int i = 0; i < tramos; ++i) {
        const float s0 = static_cast<float>(i) / tramos;
        const float s1 = static_cast<float>(i + 1) / tramos;
        const PUNTO a = raquis(s0);
        const PUNTO b = raquis(s1);
        const PUNTO n = unitario(PUNTO{a.y - b.y, b.x - a.x});
        const float g0 = 1.8f * (1.0f - s0) + 0.4f;
        const float g1 = 1.8f * (1.0f - s1) + 0.4f;
        const COLOR c = por_luz(tono.nervio, f.brillo);
        triangulo(malla, a + n * g0, c, a - n * g0, por_luz(c, 0.75f), b - n * g1, por_luz(c, 0.75f));
        triangulo(malla, a + n * g0, c, b - n * g1, por_luz(c, 0.75f), b + n * g1, c);
    }
    return malla;
}

// Shrinks a frond toward its origin until it fits the picture, so no leaflet is cut off square.
inline void encajar(std::vector<ALLEGRO_VERTEX>& malla, PUNTO origen, float ancho, float alto) {
    constexpr float margen = 2.0f;
    // Finds the largest k up to 1 that keeps every vertex, scaled about origen, at least 2 px
    // inside the picture. For origen.x 171.5 in a 314-wide picture and a vertex at x 330, k = (314
    // − 2 − 171.5) / (330 − 171.5) ≈ 0.886. origen must itself lie inside the margin.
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

struct COPA {
    int ancho;
    int alto;
    // Where all fronds spring from, in the crown picture's pixels.
    PUNTO origen;
    float largo;
    float caida;
    // Frond directions in degrees with y down: −90 points straight up.
    std::vector<float> angulos_en_grados;
    TONO_HOJA tono;
    bool con_cocos;
    std::uint64_t semilla;
};

inline void pintar_cocos(PUNTO origen) {
    // Four nuts around origen, each a darker disc 0.8 px lower and slightly larger as a shadow,
    // then the body, then a soft highlight to the upper left.
    constexpr PUNTO sitios[] = {{-7.0f, 5.0f}, {6.0f, 6.0f}, {-1.0f, 11.0f}, {11.0f, 13.0f}};
    for (const PUNTO s : sitios) {
        const PUNTO c = origen + s;
        al_draw_filled_circle(c.x, c.y + 0.8f, 6.6f, premultiplicado(rgb(58, 40, 16)));
        al_draw_filled_circle(c.x, c.y, 6.0f, premultiplicado(rgb(120, 96, 36)));
        disco_suave(c + PUNTO{-2.0f, -2.2f}, 3.2f, rgb(214, 190, 110, 0.7f), 0.1f);
    }
}

// Fronds reaching up and away are behind the crown; those drooping toward us are in front of it.
inline LIENZO pintar_copa(const COPA& copa) {
    LIENZO lienzo(copa.ancho, copa.alto, 3);
    AZAR azar(copa.semilla);
    std::vector<FRONDA> frondas;
    for (const float grados : copa.angulos_en_grados) {
        // Each listed angle gets up to ±5° of jitter.
        const float angulo = (grados + azar.entre(-5.0f, 5.0f)) * pi / 180.0f;
        const float hacia_abajo = std::max(std::sin(angulo), 0.0f);
        const float hacia_arriba = std::max(-std::sin(angulo), 0.0f);
        // Fronds pointing down are shortened by up to 40%, those pointing up droop up to 50% more,
        // and brightness runs from 0.82 straight up to 1.07 straight down.
        frondas.push_back({angulo, copa.largo * (1.0f - 0.4f * hacia_abajo) * azar.entre(0.9f, 1.05f),
                           copa.caida * (1.0f + 0.5f * hacia_arriba), 0.82f + 0.25f * (std::sin(angulo) + 1.0f) / 2});
    }
    // Sorted by the sine of the angle, upward fronds first, so the drooping ones are drawn last
    // and cover them.
    std::sort(frondas.begin(), frondas.end(),
              [](const FRONDA& a, const FRONDA& b) { return std::sin(a.angulo) < std::sin(b.angulo); });
    lienzo.dibujar([&] {
        for (const FRONDA& f : frondas) {
            // The generator is shared in drawing order, so the sort decides which random values
            // each frond gets.
            std::vector<ALLEGRO_VERTEX> malla = malla_de_fronda(copa.origen, f, copa.tono, azar);
            encajar(malla, copa.origen, static_cast<float>(copa.ancho), static_cast<float>(copa.alto));
            dibujar_malla(malla);
        }
        if (copa.con_cocos) pintar_cocos(copa.origen);
    });
    return lienzo;
}

inline constexpr TONO_HOJA hoja_exterior{rgb(26, 84, 34), rgb(78, 140, 52), rgb(120, 128, 58)};
inline constexpr TONO_HOJA hoja_interior{rgb(58, 132, 44), rgb(150, 204, 78), rgb(170, 176, 82)};

inline COPA copa_exterior(PUNTO origen, float largo, std::uint64_t semilla) {
    // Outer crown: a fixed 314×274 picture, 11 fronds and no coconuts.
    return {314,           274,   origen, largo, 0.55f, {-165, -138, -112, -88, -62, -36, -12, 14, 42, 140, 166},
            hoja_exterior, false, semilla};
}

inline COPA copa_interior(int ancho, int alto, PUNTO origen, float largo, std::uint64_t semilla) {
    // Inner crown with coconuts and 10 fronds, in a picture sized by the caller.
    return {ancho,         alto, origen, largo, 0.45f, {-150, -122, -98, -76, -52, -26, 6, 30, 150, 174},
            hoja_interior, true, semilla};
}

// ---------------------------------------------------------------- title

struct FUENTE {
    // Owned font; the four ints are the bounding box al_get_text_dimensions gives for the text:
    // the ink's x and y offsets from the draw point, then its width and height.
    std::unique_ptr<ALLEGRO_FONT, decltype(&al_destroy_font)> letra;
    int x;
    int y;
    int ancho;
    int alto;
};

// The title cannot be painted without its font, so a missing one stops the build.
inline FUENTE abrir_fuente_obligatoria(const std::filesystem::path& ruta, int tamano, const char* texto) {
    FUENTE f{{al_load_ttf_font(ruta.string().c_str(), tamano, 0), &al_destroy_font}, 0, 0, 0, 0};
    if (!f.letra) throw std::runtime_error("cannot load the font " + ruta.string());
    al_get_text_dimensions(f.letra.get(), texto, &f.x, &f.y, &f.ancho, &f.alto);
    return f;
}

inline LIENZO pintar_titulo(const std::filesystem::path& ruta_fuente) {
    constexpr const char* texto = "Velmora";
    constexpr float ancho_letras = 590.0f;
    constexpr float alto_letras = 122.0f;
    constexpr PUNTO centro{340.0f, 74.0f};
    constexpr float contorno = 5.0f;
    constexpr int ancho = 680;
    constexpr int alto = 170;
    // Measured at size 100, then reloaded at the size that fits the letters in 590×122. If size
    // 100 measured 400×90, escala = min(1.475, 1.356) = 1.356 and the font loads at 135.
    const FUENTE prueba = abrir_fuente_obligatoria(ruta_fuente, 100, texto);
    const float escala =
        std::min(ancho_letras / static_cast<float>(prueba.ancho), alto_letras / static_cast<float>(prueba.alto));
    const FUENTE fuente = abrir_fuente_obligatoria(ruta_fuente, static_cast<int>(100.0f * escala), texto);
    // The draw point is chosen so the inked box, not the font's cell, is centred on centro.
    const PUNTO esquina{centro.x - static_cast<float>(fuente.ancho) / 2 - static_cast<float>(fuente.x),
                        centro.y - static_cast<float>(fuente.alto) / 2 - static_cast<float>(fuente.y)};
    // Top of the ink, where the fill gradient starts.
    const float arriba = centro.y - static_cast<float>(fuente.alto) / 2;
    auto letras = [&](PUNTO desplazamiento, COLOR color) {
        const PUNTO p = esquina + desplazamiento;
        al_draw_text(fuente.letra.get(), premultiplicado(color), p.x, p.y, 0, texto);
    };
    // Dilates the letters by stamping them at 24 angles on three radii, a third, two thirds and
    // all of radio: 72 copies. The extra 0.01 keeps the last radius despite float accumulation.
    auto engordadas = [&](PUNTO desplazamiento, COLOR color, float radio) {
        for (float r = radio / 3; r <= radio + 0.01f; r += radio / 3) {
            for (int i = 0; i < 24; ++i)
                letras(desplazamiento + direccion(2.0f * pi * static_cast<float>(i) / 24) * r, color);
        }
    };

    LIENZO titulo(ancho, alto);
    titulo.dibujar([&] {
        // Shadow: nine faint dilations circling an offset of (6, 8), whose alpha adds up where
        // they overlap; then the dark outline over it.
        for (int i = 0; i < 9; ++i)
            engordadas(PUNTO{6.0f, 8.0f} + direccion(2.0f * pi * static_cast<float>(i) / 9) * 2.5f,
                       rgb(24, 36, 80, 0.08f), contorno + 1.0f);
        engordadas({0.0f, 0.0f}, rgb(78, 34, 8), contorno);
    });

    // The fill is rendered alone into a mask at escala 1 so its opacity can be read back per
    // pixel.
    LIENZO mascara(ancho, alto);
    mascara.dibujar([&] { letras({0.0f, 0.0f}, rgb(255, 255, 255)); });
    const std::vector<float> relleno = mascara.opacidades();
    static constexpr PARADA sol_de_mediodia[] = {
        {0.0f, rgb(255, 250, 196)}, {0.42f, rgb(255, 222, 84)}, {0.5f, rgb(255, 196, 44)},
        {0.8f, rgb(246, 144, 30)},  {1.0f, rgb(226, 102, 22)},
    };
    titulo.pintar_pixeles([&](PUNTO p) {
        // Pixel centres floor to their own column and row, matching the row-by-row order of
        // opacidades.
        const auto i = static_cast<std::size_t>(p.y) * ancho + static_cast<std::size_t>(p.x);
        // The gradient position is the fraction of the ink height below its top; rows outside take
        // the end colours.
        const COLOR c = degradado(sol_de_mediodia, (p.y - arriba) / static_cast<float>(fuente.alto));
        return con_alfa(c, relleno[i]);
    });
    return titulo;
}

// ---------------------------------------------------------------- hall of fame panel and button

// Wide enough for the 32-character column header in the window's monospaced font.
inline LIENZO pintar_panel() {
    constexpr float ancho = 372.0f;
    constexpr float alto = 360.0f;
    LIENZO panel(372, 360);
    panel.pintar_pixeles([](PUNTO p) {
        // Depth inside the panel's rounded edge, in pixels.
        const float d = distancia_rectangulo(p, 0.5f, 0.5f, ancho - 0.5f, alto - 0.5f, 18.0f);
        const float hondo = -d;
        const COLOR madera =
            por_luz(rgb(168, 116, 64), 0.9f + 0.25f * std::exp(-std::pow((hondo - 3.0f) / 1.2f, 2.0f)) +
                                           0.1f * ruido_fractal(p.x / 30.0f, p.y / 3.0f, 5u, 2));
        const COLOR pergamino = por_luz(mezcla(rgb(253, 247, 228), rgb(242, 228, 194), p.y / alto),
                                        (1.0f - 0.09f * std::exp(-(hondo - 7.0f) / 12.0f)) *
                                            (0.97f + 0.05f * ruido_fractal(p.x / 9.0f, p.y / 9.0f, 9u, 3)));
        // Colour by depth: a dark rim to 1–2.2 px, a wood frame with a lit ridge around depth 3, a
        // dark groove from about 5 to 7, then parchment at alpha 0.96 from 7.4 px inward.
        COLOR c = mezcla(rgb(92, 56, 26), madera, escalon(1.0f, 2.2f, hondo));
        c = mezcla(c, rgb(104, 66, 32), escalon(5.0f, 5.8f, hondo));
        c = mezcla(c, con_alfa(pergamino, 0.96f), escalon(6.6f, 7.4f, hondo));
        return con_alfa(c, c.a * cobertura(d));
    });
    // The window writes its title centred on the top edge, the lower half of the letters over the frame:
    // the frame gives way there to a plaque, so they stand on parchment rather than on dark wood.
    panel.pintar_pixeles([](PUNTO p) {
        // The plaque runs off the top, so only its sides and foot are outlined and no line crosses the letters.
        const float placa = distancia_rectangulo(p, 92.0f, -20.0f, ancho - 92.0f, 11.0f, 5.0f);
        const float borde = distancia_rectangulo(p, 0.5f, 0.5f, ancho - 0.5f, alto - 0.5f, 18.0f);
        const COLOR pergamino =
            por_luz(rgb(253, 247, 228), 0.97f + 0.05f * ruido_fractal(p.x / 9.0f, p.y / 9.0f, 9u, 3));
        return con_alfa(mezcla(rgb(176, 132, 80), pergamino, escalon(0.6f, 1.6f, -placa)),
                        cobertura(std::max(placa, borde)));
    });
    panel.pintar_pixeles([](PUNTO p) {
        // Rows 20 px tall from y = 49; only the odd ones of the 15 are tinted, seven stripes. At y
        // = 75, fila is 1 and its stripe spans 69 to 89.
        const int fila = static_cast<int>(std::floor((p.y - 49.0f) / 20.0f));
        if (fila < 0 || fila >= 15 || fila % 2 == 0) return transparente;
        const float arriba = 49.0f + 20.0f * static_cast<float>(fila);
        return rgb(226, 204, 160,
                   0.32f * cobertura(distancia_rectangulo(p, 14.0f, arriba, ancho - 14.0f, arriba + 20.0f, 4.0f)));
    });
    panel.pintar_pixeles([](PUNTO p) {
        // Header band behind the column titles, from y 15 to 44.
        return rgb(222, 190, 132, 0.55f * cobertura(distancia_rectangulo(p, 14.0f, 15.0f, ancho - 14.0f, 44.0f, 7.0f)));
    });
    panel.pintar_pixeles([](PUNTO p) {
        const float hacia_los_lados = escalon(14.0f, 40.0f, p.x) * escalon(ancho - 14.0f, ancho - 40.0f, p.x);
        // A rule about two pixels wide at y = 46 under the header, fading in over 14–40 px from
        // each side.
        return rgb(120, 80, 40, 0.6f * cobertura(std::abs(p.y - 46.0f) - 0.6f) * hacia_los_lados);
    });
    return panel;
}

inline LIENZO pintar_boton() {
    LIENZO boton(160, 40);
    boton.pintar_pixeles([](PUNTO p) {
        // The rim stays dark until 1.6 px inside and the fill is full from 2.6; the gloss covers
        // only the upper 20 px, more than 4–6 px inside the edge.
        const float d = distancia_rectangulo(p, 0.5f, 0.5f, 159.5f, 39.5f, 12.0f);
        const COLOR relleno = mezcla(rgb(255, 206, 96), rgb(232, 132, 40), p.y / 40.0f);
        const float brillo = 0.35f * (1.0f - escalon(4.0f, 20.0f, p.y)) * escalon(-4.0f, -6.0f, d);
        COLOR c = mezcla(rgb(96, 48, 16), relleno, escalon(-1.6f, -2.6f, d));
        c = mezcla(c, rgb(255, 255, 255), brillo);
        return con_alfa(c, cobertura(d));
    });
    return boton;
}

// ---------------------------------------------------------------- sand and fade

inline LIENZO pintar_arena() {
    LIENZO arena(800, 62, 2);
    arena.pintar_pixeles([](PUNTO p) {
        // The shore line wavers between about 0.7 and 7.3 px down.
        const float orilla = 4.0f + 2.0f * std::sin(p.x * 0.021f) + 1.3f * std::sin(p.x * 0.057f + 1.3f);
        const float hondo = p.y - orilla;
        // More than 2.5 px above the shore is transparent; between there and the shore only the
        // foam shows.
        if (hondo < -2.5f) return transparente;
        // Foam band within 2.5 px of the shore line, broken up by noise.
        const float espuma =
            (1.0f - escalon(0.5f, 2.5f, std::abs(hondo))) * (0.55f + 0.45f * ruido(p.x / 6.0f, p.y / 2.0f, 21u));
        const COLOR seca = mezcla(rgb(238, 216, 168), rgb(224, 194, 142), limitar((p.y - 14.0f) / 48.0f));
        const COLOR mojada = rgb(176, 142, 98);
        COLOR c = mezcla(mojada, seca, escalon(5.0f, 14.0f, hondo));
        // Grain hashed on half-pixel cells: the top 1.5% darkens and the bottom 1.2% lightens, for
        // specks.
        const float grano = azar_en(static_cast<int>(p.x * 2.0f), static_cast<int>(p.y * 2.0f), 33u);
        c = por_luz(c, 0.95f + 0.1f * grano + 0.08f * (ruido_fractal(p.x / 40.0f, p.y / 12.0f, 34u, 3) - 0.5f));
        if (grano > 0.985f) c = por_luz(c, 0.72f);
        if (grano < 0.012f) c = mezcla(c, rgb(255, 250, 240), 0.7f);
        c = mezcla(c, rgb(252, 254, 255), espuma);
        return con_alfa(c, hondo < 0.0f ? espuma : 1.0f);
    });
    return arena;
}

// An opaque black picture over the full 800×600.
inline LIENZO pintar_fundido() {
    LIENZO fundido(800, 600);
    fundido.dibujar([] { al_clear_to_color(al_map_rgb(0, 0, 0)); });
    return fundido;
}

// ---------------------------------------------------------------- which painter makes which file

struct CUADRO {
    const char* ruta;  // relative to the run tree
    // The table's captureless lambdas convert to this function pointer; only the title uses the
    // font path.
    LIENZO (*pintar)(const std::filesystem::path& fuente_titulo);
};

// The table is static, so the CUADRO pointers generar_arte keeps stay valid; each ruta should
// appear once, since list lines are matched to the first entry with that path.
inline std::span<const CUADRO> cuadros() {
    using RUTA = const std::filesystem::path&;
    static const CUADRO tabla[] = {
        {"imagenes/fade.png", [](RUTA) { return pintar_fundido(); }},
        {"menu_img/particula.png", [](RUTA) { return pintar_particula(); }},
        {"MENU_img/sunray.png", [](RUTA) { return pintar_rayo_de_sol(); }},
        {"MENU_img/fondo_dia.png", [](RUTA) { return pintar_cielo(); }},
        {"MENU_img/nube_izq_dia.png", [](RUTA) { return pintar_cumulo(300, 110, 0xc1); }},
        {"MENU_img/nube_der_dia.png", [](RUTA) { return pintar_cumulo(330, 120, 0xc2); }},
        {"MENU_img/arena.png", [](RUTA) { return pintar_arena(); }},
        {"MENU_img/mar_dia.png", [](RUTA) { return pintar_mar(); }},
        {"MENU_img/nube_centro_dia.png", [](RUTA) { return pintar_banco_de_nubes(); }},
        {"MENU_img/tronco_palm_derecha.png", [](RUTA) { return pintar_tronco(palmera_derecha.tronco); }},
        {"MENU_img/tronco_palm_medio.png", [](RUTA) { return pintar_tronco(palmera_medio.tronco); }},
        {"MENU_img/tronco_palm_izq.png", [](RUTA) { return pintar_tronco(palmera_izquierda.tronco); }},
        {"MENU_img/rama_ext_palmera_derecha.png",
         [](RUTA) { return pintar_copa(copa_exterior(origen_copa_derecha, 138.0f, 0xd1)); }},
        {"MENU_img/rama_int_palmera_derecha.png",
         [](RUTA) { return pintar_copa(copa_interior(314, 274, origen_copa_derecha, 78.0f, 0xd2)); }},
        {"MENU_img/rama_ext_palmera_medio.png",
         [](RUTA) { return pintar_copa(copa_exterior(origen_copa_medio, 118.0f, 0xd3)); }},
        {"MENU_img/rama_int_palmera_medio.png",
         [](RUTA) { return pintar_copa(copa_interior(230, 190, origen_copa_medio_chica, 70.0f, 0xd4)); }},
        {"MENU_img/rama_ext_palmera_izquierda.png",
         [](RUTA) { return pintar_copa(copa_exterior(origen_copa_izquierda, 132.0f, 0xd5)); }},
        {"MENU_img/rama_int_palmera_izquierda.png",
         [](RUTA) { return pintar_copa(copa_interior(314, 274, origen_copa_izquierda, 76.0f, 0xd6)); }},
        {"MENU_img/velmora.png", [](RUTA fuente_titulo) { return pintar_titulo(fuente_titulo); }},
        {"MENU_img/menu.png", [](RUTA) { return pintar_panel(); }},
        {"MENU_img/boton_menu.png", [](RUTA) { return pintar_boton(); }},
    };
    return tabla;
}

#endif
