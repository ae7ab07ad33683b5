#ifndef VELMORA_PRUEBAS_COLA_PRUEBA_H
#define VELMORA_PRUEBAS_COLA_PRUEBA_H

#include <allegro5/allegro.h>

// A real event queue fed by a source of the test's own, which can post any event
// type the program's loop reads: ticks, key characters, mouse and display events.
class COLA_PRUEBA {
public:
    COLA_PRUEBA() : cola((al_init(), al_create_event_queue())) {
        al_init_user_event_source(&fuente);
        al_register_event_source(cola, &fuente);
    }

    ~COLA_PRUEBA() {
        al_destroy_user_event_source(&fuente);
        al_destroy_event_queue(cola);
    }

    COLA_PRUEBA(const COLA_PRUEBA&) = delete;
    COLA_PRUEBA& operator=(const COLA_PRUEBA&) = delete;

    void tic() { enviar(ALLEGRO_EVENT_TIMER); }

    void tecla(int codigo, unsigned modificadores = 0, ALLEGRO_EVENT_TYPE tipo = ALLEGRO_EVENT_KEY_CHAR) {
        ALLEGRO_EVENT evento{};
        evento.type = tipo;
        evento.keyboard.keycode = codigo;
        evento.keyboard.modifiers = modificadores;
        al_emit_user_event(&fuente, &evento, nullptr);
    }

    void raton(ALLEGRO_EVENT_TYPE tipo, int x, int y, unsigned boton = 1) {
        ALLEGRO_EVENT evento{};
        evento.type = tipo;
        evento.mouse.x = x;
        evento.mouse.y = y;
        evento.mouse.button = boton;
        al_emit_user_event(&fuente, &evento, nullptr);
    }

    void enviar(ALLEGRO_EVENT_TYPE tipo) {
        ALLEGRO_EVENT evento{};
        evento.type = tipo;
        al_emit_user_event(&fuente, &evento, nullptr);
    }

    ALLEGRO_EVENT_QUEUE* cola;

private:
    ALLEGRO_EVENT_SOURCE fuente;
};

#endif
