#ifndef VELMORA_SALON_FAMA_H
#define VELMORA_SALON_FAMA_H

#include "salon_fama/ESTADO_DESCARGA.h"
#include "salon_fama/RESPUESTA.h"
#include "shell/CARGA.h"
#include "shell/OBJETO.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

// The hall of fame: a draggable window that downloads the score list in a thread
// of its own and lists fifteen names with their times.
class SALON_FAMA : public OBJETO {
public:
    // The score script's address comes from the program's entry, through the scene.
    explicit SALON_FAMA(std::string url_puntuaciones)
        : estado(std::move(url_puntuaciones)),
          ventana(CARGA::imagen("MENU_img/menu.png")),
          boton(CARGA::imagen("MENU_img/boton_menu.png")),
          fuente(CARGA::fuente("font/consola.ttf", 17)) {
        for (int i = 0; i < RESPUESTA::FILAS; i++) {
            nombres[i] = al_ustr_new("");
            tiempos[i] = al_ustr_new("");
        }
        al_ustr_append_cstr(nombres[0], "Cargando...");
        x = std::rand() % 100 + 200;
        y = 200;
        hilo = empezar_descarga();
    }

    // Closing must not wait on a silent server: the thread is told to stop and its
    // poll woken before the join, and the record outlives the thread.
    ~SALON_FAMA() override {
        if (hilo) {
            al_set_thread_should_stop(hilo);
            estado.despertar();
            al_destroy_thread(hilo);
        }
        al_destroy_bitmap(ventana);
        al_destroy_bitmap(boton);
        al_destroy_font(fuente);
        for (ALLEGRO_USTR* nombre : nombres) al_ustr_free(nombre);
        for (ALLEGRO_USTR* tiempo : tiempos) al_ustr_free(tiempo);
    }

    SALON_FAMA(const SALON_FAMA&) = delete;
    SALON_FAMA& operator=(const SALON_FAMA&) = delete;

    bool dibujar() override {
        leer_respuesta();
        if (ventana) {
            al_draw_tinted_bitmap(ventana, al_map_rgba(byte(tinte_r), byte(tinte_g), byte(tinte_b), byte(tinte_a)),
                                  static_cast<float>(x), static_cast<float>(y), 0);
        }
        al_draw_line(static_cast<float>(x + 255), static_cast<float>(y + 70), static_cast<float>(x + 255),
                     static_cast<float>(y + 330), al_map_rgba(120, 120, 120, byte(alfa_texto)), 0);
        if (fuente) dibujar_textos();
        return cerrar;
    }

    void pulsar_raton(bool pulsado_ahora, int px, int py) override {
        pulsado = pulsado_ahora;
        seleccionada = dentro(px, py);
        const std::int16_t fuerza = seleccionada ? 255 : 100;
        tinte_r = tinte_g = tinte_b = tinte_a = alfa_texto = fuerza;
        desp_x = px - x;
        desp_y = py - y;
    }

    // The grabbed point stays under the pointer only while the pointer is inside:
    // a move too fast to land inside leaves the window where it is.
    void mover_raton(int px, int py) override {
        if (!seleccionada || !pulsado || !dentro(px, py)) return;
        x = px - desp_x;
        y = py - desp_y;
    }

    void pulsar_tecla(int) override { cerrar = true; }

    // Declared first, so that it is built before the thread that uses it starts and
    // destroyed only after the destructor has joined that thread.
    ESTADO_DESCARGA estado;
    ALLEGRO_BITMAP* ventana;
    // The button art goes with every window and is released with it; this window
    // draws no button, so it is never drawn.
    ALLEGRO_BITMAP* boton;
    ALLEGRO_USTR* nombres[RESPUESTA::FILAS];
    ALLEGRO_USTR* tiempos[RESPUESTA::FILAS];
    ALLEGRO_FONT* fuente;
    ALLEGRO_THREAD* hilo;
    std::int32_t x;
    std::int32_t y;
    std::int32_t desp_x = 0;
    std::int32_t desp_y = 0;
    bool pulsado = false;
    bool seleccionada = false;
    bool cerrar = false;
    std::int16_t tinte_r = 255;
    std::int16_t tinte_g = 255;
    std::int16_t tinte_b = 255;
    std::int16_t tinte_a = 255;
    std::int16_t alfa_texto = 255;

private:
    static unsigned char byte(std::int16_t campo) { return static_cast<unsigned char>(campo); }

    // The last step of construction. A window left without its mutex or its thread
    // (the process is out of them) gets no download and lists the failure text at
    // once, as after a failed transfer; a thread is never started on a missing mutex.
    ALLEGRO_THREAD* empezar_descarga() {
        ALLEGRO_THREAD* nuevo = estado.mutex ? al_create_thread(ESTADO_DESCARGA::descargar_salon, &estado) : nullptr;
        if (nuevo) {
            al_start_thread(nuevo);
            return nuevo;
        }
        std::fprintf(stderr, "velmora: cannot create the %s of a score download\n", estado.mutex ? "thread" : "mutex");
        escribir_filas(RESPUESTA(ESTADO_DESCARGA::TEXTO_FALLO));
        return nullptr;
    }

    // Strict on all four sides; without its background a window has no area.
    bool dentro(int px, int py) const {
        if (!ventana) return false;
        const int ancho = al_get_bitmap_width(ventana);
        const int alto = al_get_bitmap_height(ventana);
        return x < px && px < x + ancho && y < py && py < y + alto;
    }

    // The rows change once, on the first frame after the download has ended. A
    // window without a download already holds its final rows.
    void leer_respuesta() {
        if (!hilo) return;
        al_lock_mutex(estado.mutex);
        if (estado.listo) {
            escribir_filas(RESPUESTA(estado.texto));
            estado.listo = false;
        }
        al_unlock_mutex(estado.mutex);
    }

    // A name replaces what the row showed while loading ("Cargando..." in row 0);
    // a time is appended to its string, which is still empty, since a window reads
    // one reply in its life.
    void escribir_filas(const RESPUESTA& respuesta) {
        for (int i = 0; i < RESPUESTA::FILAS; i++) {
            al_ustr_free(nombres[i]);
            nombres[i] = al_ustr_new_from_buffer(respuesta.nombres[i].data(), respuesta.nombres[i].size());
            al_ustr_append_cstr(tiempos[i], respuesta.tiempos[i].c_str());
        }
    }

    // One font means one glyph sheet, so holding the drawing batches the 32 texts
    // into few draws without changing their order or blending.
    void dibujar_textos() {
        const ALLEGRO_COLOR negro = al_map_rgba(0, 0, 0, byte(alfa_texto));
        const int ancho = ventana ? al_get_bitmap_width(ventana) : 0;
        al_hold_bitmap_drawing(true);
        al_draw_text(fuente, negro, static_cast<float>(x + ancho / 2), static_cast<float>(y - 10),
                     ALLEGRO_ALIGN_CENTRE, "Salón de la Fama");
        al_draw_text(fuente, negro, static_cast<float>(x + 30), static_cast<float>(y + 20), ALLEGRO_ALIGN_LEFT,
                     "Nombre                    Tiempo");
        for (int fila = 0; fila < RESPUESTA::FILAS; fila++) {
            const float fila_y = static_cast<float>(y + 50 + 20 * fila);
            al_draw_ustr(fuente, negro, static_cast<float>(x + 30), fila_y, ALLEGRO_ALIGN_LEFT, nombres[fila]);
            al_draw_ustr(fuente, negro, static_cast<float>(x + 310), fila_y, ALLEGRO_ALIGN_RIGHT, tiempos[fila]);
        }
        al_hold_bitmap_drawing(false);
    }
};

#endif
