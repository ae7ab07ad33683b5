#ifndef VELMORA_ESTADO_DESCARGA_H
#define VELMORA_ESTADO_DESCARGA_H

#include <allegro5/allegro.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>

// What a hall of fame window shares with its download thread.
//
// The thread appends every received chunk to `texto` and, last, sets `listo`, each
// under `mutex`; after that it never touches the record again. The window, on the
// main thread, tests `listo` and reads `texto` under the same mutex. The window owns
// the record and destroys it only after it has joined the thread.
class ESTADO_DESCARGA {
public:
    // The reply only fills thirty short lines, so anything past this is dropped
    // rather than letting a runaway server exhaust memory.
    static constexpr std::size_t LIMITE_TEXTO = 64 * 1024;

    static constexpr const char* CUERPO = "name=lllñññ&project=curl";
    static constexpr const char* TEXTO_FALLO =
        "No se pudo establecer ninguna\nconección a internet, comprueba\n"
        "que estás conectado\na la red.";

    // A server that answers too slowly to finish within this is given up on like one
    // that never answers, so that a window always ends up listing something.
    static constexpr std::chrono::milliseconds LIMITE_TRANSFERENCIA{30000};
    // One that never completes the connection is given up on sooner.
    static constexpr std::chrono::milliseconds LIMITE_CONEXION{10000};

    // The limits are arguments only so that a test can shorten them.
    explicit ESTADO_DESCARGA(std::string direccion,
                             std::chrono::milliseconds limite_transferencia = LIMITE_TRANSFERENCIA,
                             std::chrono::milliseconds limite_conexion = LIMITE_CONEXION)
        : mutex(al_create_mutex()), texto(), listo(false), url(std::move(direccion)),
          limite_transferencia(limite_transferencia), limite_conexion(limite_conexion),
          multi(curl_multi_init()) {}

    ~ESTADO_DESCARGA() {
        curl_multi_cleanup(multi);
        al_destroy_mutex(mutex);
    }

    ESTADO_DESCARGA(const ESTADO_DESCARGA&) = delete;
    ESTADO_DESCARGA& operator=(const ESTADO_DESCARGA&) = delete;

    // Called by the window, after al_set_thread_should_stop, so that a transfer
    // waiting on a silent server notices at once instead of at its next time-out.
    void despertar() { curl_multi_wakeup(multi); }

    // The download thread's body, for al_create_thread; `datos` is the record.
    static void* descargar_salon(ALLEGRO_THREAD* hilo, void* datos) {
        ESTADO_DESCARGA* estado = static_cast<ESTADO_DESCARGA*>(datos);
        CURL* curl = curl_easy_init();
        CURLcode resultado = CURLE_OK;
        if (curl) {
            curl_easy_setopt(curl, CURLOPT_URL, estado->url.c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, CUERPO);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, recibir_datos);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, estado);
            // libcurl's signal-based time-outs are unsafe with threads.
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(estado->limite_conexion.count()));
            curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(estado->limite_transferencia.count()));
            resultado = estado->transferir(hilo, curl);
            curl_easy_cleanup(curl);
        }
        al_lock_mutex(estado->mutex);
        if (resultado != CURLE_OK) estado->texto.append(TEXTO_FALLO);
        estado->listo = true;
        al_unlock_mutex(estado->mutex);
        return nullptr;
    }

    // libcurl's write callback. Every chunk is taken whole, even past the limit,
    // so that a long reply never turns into a failed transfer.
    static std::size_t recibir_datos(char* bytes, std::size_t tamano, std::size_t cuantos,
                                     void* datos) {
        ESTADO_DESCARGA* estado = static_cast<ESTADO_DESCARGA*>(datos);
        const std::size_t n = tamano * cuantos;
        al_lock_mutex(estado->mutex);
        const std::size_t cabe = LIMITE_TEXTO - std::min(LIMITE_TEXTO, estado->texto.size());
        estado->texto.append(bytes, std::min(n, cabe));
        al_unlock_mutex(estado->mutex);
        return n;
    }

    ALLEGRO_MUTEX* mutex;
    std::string texto;
    bool listo;

private:
    // curl_easy_perform would notice an abandoned transfer only about once a second;
    // the multi interface sleeps in curl_multi_poll, which despertar interrupts.
    CURLcode transferir(ALLEGRO_THREAD* hilo, CURL* curl) {
        if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
        CURLcode resultado = CURLE_ABORTED_BY_CALLBACK;
        int en_curso = 1;
        while (en_curso > 0 && !al_get_thread_should_stop(hilo)) {
            if (curl_multi_perform(multi, &en_curso) != CURLM_OK) break;
            if (en_curso > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        int quedan = 0;
        while (CURLMsg* mensaje = curl_multi_info_read(multi, &quedan)) {
            if (mensaje->msg == CURLMSG_DONE) resultado = mensaje->data.result;
        }
        curl_multi_remove_handle(multi, curl);
        return resultado;
    }

    std::string url;
    std::chrono::milliseconds limite_transferencia;
    std::chrono::milliseconds limite_conexion;
    CURLM* multi;
};

#endif
