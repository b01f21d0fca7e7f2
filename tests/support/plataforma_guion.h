#pragma once
// A scripted platform for tests: a chosen system name and release, chosen
// folders, instant pauses, and a record of every file it was asked to open.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sistema/plataforma.h"

namespace pruebas {

class PlataformaGuion : public cards::Plataforma {
public:
    std::string nombre = "Linux";
    std::string version = "6.1";
    int version_principal = 10;
    std::string trabajo = ".";
    std::string temporal = ".";
    std::string documentos = ".";
    // Runs inside pausa() on the caller's thread, instead of waiting; a test
    // can hold a worker there.
    std::function<void()> al_pausar;

    void abrir_salida(const std::string& ruta) override;
    void abrir_vista_previa(const std::string& ruta) override;
    void pausa(std::chrono::milliseconds duracion) override;
    std::string nombre_sistema() override { return nombre; }
    std::string version_sistema() override { return version; }
    int version_principal_sistema() override { return version_principal; }
    std::string carpeta_trabajo() override { return trabajo; }
    std::string carpeta_temporal() override { return temporal; }
    std::string carpeta_documentos() override { return documentos; }

    std::vector<std::string> salidas_abiertas() const;
    std::vector<std::string> vistas_previas_abiertas() const;
    std::vector<std::chrono::milliseconds> pausas() const;
    std::vector<std::thread::id> hilos_de_pausa() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> salidas_;
    std::vector<std::string> vistas_;
    std::vector<std::chrono::milliseconds> pausas_;
    std::vector<std::thread::id> hilos_pausa_;
};

}  // namespace pruebas
