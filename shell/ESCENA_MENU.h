#ifndef VELMORA_ESCENA_MENU_H
#define VELMORA_ESCENA_MENU_H

#include "salon_fama/SALON_FAMA.h"
#include "shell/CARGA.h"
#include "shell/FADE.h"
#include "shell/OBJETO.h"
#include "shell/PARTICULA.h"

#include <allegro5/allegro.h>

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>

// The main menu: the beach scene, its event loop and the list of open windows.
class ESCENA_MENU {
public:
    ESCENA_MENU(ALLEGRO_EVENT_QUEUE* cola_eventos, std::string direccion_puntuaciones)
        : fade(), particulas(), ventanas(), evento(), cola(cola_eventos),
          url_puntuaciones(std::move(direccion_puntuaciones)) {
        for (const IMAGEN_ESCENA& imagen : imagenes()) this->*imagen.campo = CARGA::imagen(imagen.ruta);
        colocar_particula(particulas[0], 50.0f, 520.0f, 300);
        colocar_particula(particulas[1], 200.0f, 500.0f, 120);
        colocar_particula(particulas[2], 350.0f, 550.0f, 0);
        colocar_particula(particulas[3], 600.0f, 500.0f, 40);
    }

    // Images in load order, then the windows (each waits for its download), then
    // the particles from the last to the first and the fade, as members unwind.
    ~ESCENA_MENU() {
        for (const IMAGEN_ESCENA& imagen : imagenes()) al_destroy_bitmap(this->*imagen.campo);
        destruir_ventanas();
    }

    ESCENA_MENU(const ESCENA_MENU&) = delete;
    ESCENA_MENU& operator=(const ESCENA_MENU&) = delete;

    void ejecutar() {
        while (!salir) {
            al_wait_for_event(cola, &evento);
            switch (evento.type) {
            case ALLEGRO_EVENT_KEY_CHAR:
                for (auto& ventana : ventanas) ventana->pulsar_tecla(evento.keyboard.keycode);
                aplicar_tecla(evento.keyboard.keycode);
                break;
            case ALLEGRO_EVENT_MOUSE_AXES:
                for (auto& ventana : ventanas) ventana->mover_raton(evento.mouse.x, evento.mouse.y);
                break;
            case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
                for (auto& ventana : ventanas) ventana->pulsar_raton(true, evento.mouse.x, evento.mouse.y);
                break;
            case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
                for (auto& ventana : ventanas) ventana->pulsar_raton(false, evento.mouse.x, evento.mouse.y);
                break;
            case ALLEGRO_EVENT_TIMER:
                // A tick with other events queued behind it is dropped for good:
                // the animations count drawn frames and never catch up.
                if (al_is_event_queue_empty(cola)) {
                    dibujar();
                    al_flip_display();
                }
                break;
            default:
                break;
            }
        }
    }

    // One drawn frame: the beach back to front, the windows, the fade; the
    // animation moves on only after everything is drawn.
    void dibujar() {
        dibujar_imagen(fondo, 0, fondo_y);
        dibujar_rayos();
        dibujar_imagen(mar, 0, 487);
        dibujar_imagen(nube_izq, nube_izq_x, 150);
        dibujar_imagen(nube_der, nube_der_x, 130);
        dibujar_imagen(nube_centro, 0, nube_centro_y);
        for (PARTICULA& particula : particulas) particula.dibujar();
        dibujar_palmeras();
        dibujar_imagen(titulo, 60, 0);
        if (arena) al_draw_tinted_bitmap(arena, tinte(), 0, 538, 0);
        dibujar_ventanas();
        balancear(vel_int, sube_int, 0.007, rama_int_izq_ang, rama_int_medio_ang, rama_int_der_ang);
        balancear(vel_ext, sube_ext, 0.008, rama_ext_izq_ang, rama_ext_medio_ang, rama_ext_der_ang);
        fade.dibujar();
        angulo_rayos = static_cast<float>(angulo_rayos + 0.01);
    }

    void dibujar_ventanas() {
        for (auto ventana = ventanas.begin(); ventana != ventanas.end();) {
            auto siguiente = std::next(ventana);
            if ((*ventana)->dibujar()) ventanas.erase(ventana);
            ventana = siguiente;
        }
    }

    void destruir_ventanas() {
        while (!ventanas.empty()) ventanas.pop_front();
    }

    FADE fade;
    PARTICULA particulas[4];
    std::list<std::unique_ptr<OBJETO>> ventanas;
    ALLEGRO_EVENT evento;
    ALLEGRO_EVENT_QUEUE* cola;

    ALLEGRO_BITMAP* rayo = nullptr;
    ALLEGRO_BITMAP* fondo = nullptr;
    ALLEGRO_BITMAP* nube_izq = nullptr;
    ALLEGRO_BITMAP* nube_der = nullptr;
    ALLEGRO_BITMAP* arena = nullptr;
    ALLEGRO_BITMAP* mar = nullptr;
    ALLEGRO_BITMAP* nube_centro = nullptr;
    ALLEGRO_BITMAP* tronco_der = nullptr;
    ALLEGRO_BITMAP* tronco_medio = nullptr;
    ALLEGRO_BITMAP* tronco_izq = nullptr;
    ALLEGRO_BITMAP* rama_ext_der = nullptr;
    ALLEGRO_BITMAP* rama_int_der = nullptr;
    ALLEGRO_BITMAP* rama_ext_medio = nullptr;
    ALLEGRO_BITMAP* rama_int_medio = nullptr;
    ALLEGRO_BITMAP* rama_ext_izq = nullptr;
    ALLEGRO_BITMAP* rama_int_izq = nullptr;
    ALLEGRO_BITMAP* titulo = nullptr;

    float angulo_rayos = 0.0f;
    std::int16_t tinte_r = 255;
    std::int16_t tinte_g = 255;
    std::int16_t tinte_b = 255;
    std::int16_t tinte_a = 255;
    std::int32_t pivote_x = 50;
    std::int32_t pivote_y = 555;
    std::int32_t fondo_y = 0;
    std::int32_t nube_izq_x = -1;
    std::int32_t nube_der_x = 420;
    std::int32_t nube_centro_y = 328;
    float tronco_der_x = 665.0f, tronco_der_ang = 0.0f;
    float tronco_medio_x = 530.0f, tronco_medio_ang = 0.0f;
    float tronco_izq_x = 120.0f, tronco_izq_ang = 0.0f;
    float rama_ext_der_x = 640.0f, rama_ext_der_ang = 0.0f;
    float rama_int_der_x = 640.0f, rama_int_der_ang = 0.0f;
    float rama_ext_medio_x = 565.0f, rama_ext_medio_ang = 0.0f;
    float rama_int_medio_x = 510.0f, rama_int_medio_ang = 0.0f;
    float rama_ext_izq_x = 150.0f, rama_ext_izq_ang = 0.0f;
    float rama_int_izq_x = 150.0f, rama_int_izq_ang = 0.0f;
    float vel_int = 0.0f;
    float vel_ext = 0.0f;
    bool salir = false;
    bool sube_int = true;
    bool sube_ext = true;
    // Where every hall of fame window that key A opens posts its request.
    std::string url_puntuaciones;

private:
    struct IMAGEN_ESCENA {
        ALLEGRO_BITMAP* ESCENA_MENU::*campo;
        const char* ruta;
    };

    // The seventeen scene images, in the order in which they are loaded and also
    // released. They stay plain pointers walked from this one table rather than
    // self-releasing members: members are destroyed in reverse, and the windows
    // have to go between these images and the particles.
    static const std::array<IMAGEN_ESCENA, 17>& imagenes() {
        static constexpr std::array<IMAGEN_ESCENA, 17> tabla = {{
            {&ESCENA_MENU::rayo, "MENU_img/sunray.png"},
            {&ESCENA_MENU::fondo, "MENU_img/fondo_dia.png"},
            {&ESCENA_MENU::nube_izq, "MENU_img/nube_izq_dia.png"},
            {&ESCENA_MENU::nube_der, "MENU_img/nube_der_dia.png"},
            {&ESCENA_MENU::arena, "MENU_img/arena.png"},
            {&ESCENA_MENU::mar, "MENU_img/mar_dia.png"},
            {&ESCENA_MENU::nube_centro, "MENU_img/nube_centro_dia.png"},
            {&ESCENA_MENU::tronco_der, "MENU_img/tronco_palm_derecha.png"},
            {&ESCENA_MENU::tronco_medio, "MENU_img/tronco_palm_medio.png"},
            {&ESCENA_MENU::tronco_izq, "MENU_img/tronco_palm_izq.png"},
            {&ESCENA_MENU::rama_ext_der, "MENU_img/rama_ext_palmera_derecha.png"},
            {&ESCENA_MENU::rama_int_der, "MENU_img/rama_int_palmera_derecha.png"},
            {&ESCENA_MENU::rama_ext_medio, "MENU_img/rama_ext_palmera_medio.png"},
            {&ESCENA_MENU::rama_int_medio, "MENU_img/rama_int_palmera_medio.png"},
            {&ESCENA_MENU::rama_ext_izq, "MENU_img/rama_ext_palmera_izquierda.png"},
            {&ESCENA_MENU::rama_int_izq, "MENU_img/rama_int_palmera_izquierda.png"},
            {&ESCENA_MENU::titulo, "MENU_img/velmora.png"},
        }};
        return tabla;
    }

    static void colocar_particula(PARTICULA& particula, float x, float y, std::int16_t retardo) {
        particula.x = x;
        particula.y = y;
        particula.retardo = retardo;
    }

    static void dibujar_imagen(ALLEGRO_BITMAP* imagen, float x, float y) {
        if (imagen) al_draw_bitmap(imagen, x, y, 0);
    }

    // Only the low byte of each tint field counts, so fields pushed past 255 or
    // below 0 by the keys wrap round (260 draws 4, -5 draws 251).
    ALLEGRO_COLOR tinte() const {
        return al_map_rgba(static_cast<unsigned char>(tinte_r), static_cast<unsigned char>(tinte_g),
                           static_cast<unsigned char>(tinte_b), static_cast<unsigned char>(tinte_a));
    }

    void dibujar_capa(ALLEGRO_BITMAP* imagen, float cx, float cy, float dx, float dy, float angulo) {
        if (imagen) al_draw_tinted_rotated_bitmap(imagen, tinte(), cx, cy, dx, dy, angulo, 0);
    }

    // The offsets are accumulated as floats, 0.314 at a time: neighbouring rays stand
    // 0.314 rad apart and the last gap is wider, as the artwork was tuned for.
    void dibujar_rayos() {
        float desplazamiento = 0.0f;
        for (int i = 0; i < 20; i++) {
            const float angulo = desplazamiento + angulo_rayos;
            dibujar_capa(rayo, static_cast<float>(pivote_x), static_cast<float>(pivote_y), 400, 345, angulo);
            desplazamiento = static_cast<float>(desplazamiento + 0.314);
        }
    }

    // The pivots and positions below are where the palm art was painted to stand:
    // arte/ paints the trunks, branches and crowns around these same points, so a
    // change here needs the matching change there.
    void dibujar_palmeras() {
        dibujar_capa(tronco_der, 22.5f, 210, tronco_der_x, 345, tronco_der_ang);
        dibujar_capa(tronco_medio, 22.5f, 210, tronco_medio_x, 559, tronco_medio_ang);
        dibujar_capa(tronco_izq, 22.5f, 210, tronco_izq_x, 471, tronco_izq_ang);
        dibujar_capa(rama_ext_der, 157, 137, rama_ext_der_x, 175, rama_ext_der_ang);
        dibujar_capa(rama_int_der, 157, 137, rama_int_der_x, 175, rama_int_der_ang);
        dibujar_capa(rama_ext_medio, 157, 137, rama_ext_medio_x, 380, rama_ext_medio_ang);
        dibujar_capa(rama_int_medio, 100, 91, rama_int_medio_x, 330, rama_int_medio_ang);
        dibujar_capa(rama_ext_izq, 157, 137, rama_ext_izq_x, 300, rama_ext_izq_ang);
        dibujar_capa(rama_int_izq, 157, 137, rama_int_izq_x, 300, rama_int_izq_ang);
    }

    // The speed is a float stepped in double and compared with double bounds: that
    // is what makes the inner group turn on 0.0070000007 and the outer on the float
    // nearest 0.008, giving cycles of 28 and 32 ticks.
    static void balancear(float& velocidad, bool& sube, double tope, float& izq, float& medio, float& der) {
        izq = izq + velocidad;
        medio = medio + velocidad;
        der = der + velocidad;
        velocidad = static_cast<float>(sube ? velocidad + 0.001 : velocidad - 0.001);
        if (velocidad > tope) {
            sube = false;
        } else if (velocidad < -tope) {
            sube = true;
        }
    }

    // The horizontal arrows move the rays' pivot in y and the vertical ones in x.
    void aplicar_tecla(int tecla) {
        switch (tecla) {
        case ALLEGRO_KEY_ESCAPE: salir = true; break;
        case ALLEGRO_KEY_RIGHT: pivote_y += 10; break;
        case ALLEGRO_KEY_LEFT:
            pivote_y -= 10;
            tinte_a -= 5;
            tinte_r -= 5;
            tinte_g -= 5;
            tinte_b -= 5;
            break;
        case ALLEGRO_KEY_UP: pivote_x += 5; break;
        case ALLEGRO_KEY_DOWN: pivote_x -= 5; break;
        case ALLEGRO_KEY_R: tinte_r += 5; break;
        case ALLEGRO_KEY_E: tinte_r -= 5; break;
        case ALLEGRO_KEY_G: tinte_g += 5; break;
        case ALLEGRO_KEY_F: tinte_g -= 5; break;
        case ALLEGRO_KEY_B: tinte_b += 5; break;
        case ALLEGRO_KEY_V: tinte_b -= 5; break;
        case ALLEGRO_KEY_S: destruir_ventanas(); break;
        case ALLEGRO_KEY_A: ventanas.push_back(std::make_unique<SALON_FAMA>(url_puntuaciones)); break;
        default: break;
        }
    }
};

#endif
