/*
 * Notes each call in a list under one mutex, and hands the lists out as copies, so a test can look
 * while workers go on adding.
 */
#include "plataforma_guion.h"

namespace pruebas {

void PlataformaGuion::abrir_salida(const std::string& ruta) {
    std::lock_guard lock(mutex_);
    salidas_.push_back(ruta);
}

void PlataformaGuion::abrir_vista_previa(const std::string& ruta) {
    std::lock_guard lock(mutex_);
    vistas_.push_back(ruta);
}

void PlataformaGuion::pausa(std::chrono::milliseconds duracion) {
    {
        std::lock_guard lock(mutex_);
        pausas_.push_back(duracion);
        hilos_pausa_.push_back(std::this_thread::get_id());
    }
    // Called with the mutex released: the callback may hold its thread here, or ask for the lists,
    // without a deadlock.
    if (al_pausar) al_pausar();
}

std::vector<std::string> PlataformaGuion::salidas_abiertas() const {
    std::lock_guard lock(mutex_);
    return salidas_;
}

std::vector<std::string> PlataformaGuion::vistas_previas_abiertas() const {
    std::lock_guard lock(mutex_);
    return vistas_;
}

std::vector<std::chrono::milliseconds> PlataformaGuion::pausas() const {
    std::lock_guard lock(mutex_);
    return pausas_;
}

std::vector<std::thread::id> PlataformaGuion::hilos_de_pausa() const {
    std::lock_guard lock(mutex_);
    return hilos_pausa_;
}

}  // namespace pruebas
