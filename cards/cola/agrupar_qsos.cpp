/*
 * Sorts a list of QSOs by call sign and cuts it into groups of limited size, one per card. All
 * three public overloads end in agrupar and differ in whether the groups copy or take the records,
 * and in whether the original positions are reported.
 */
#include "cola/agrupar_qsos.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "cola/orden_qsl.h"
#include "plantilla/modelo_plantilla.h"

namespace cards {

namespace {

// Sorts and cuts; the groups take the records themselves when `mover`, else
// copies, and the list is left sorted. `posiciones`, when given, receives
// the place each record had in the list, in the groups' order.
std::vector<Grupo> agrupar(std::vector<Qso>& lista_qsos, long long group_size, bool mover,
                           std::vector<std::size_t>* posiciones = nullptr) {
    std::vector<Grupo> grupos;
    // Returns before sorting, so the list keeps its order and posiciones its old contents.
    if (lista_qsos.empty() || group_size <= 0) return grupos;

    // Upper-case UTF-8 compares byte by byte in code-point order.
    std::vector<std::string> claves;
    claves.reserve(lista_qsos.size());
    for (const auto& q : lista_qsos) claves.push_back(clave_indicativo(q));
    std::vector<std::size_t> orden(lista_qsos.size());
    std::iota(orden.begin(), orden.end(), std::size_t{0});
    // Positions are sorted rather than records. Calls B, A, B give the order 1, 0, 2: equal calls
    // keep their list order, and posiciones receives exactly these numbers.
    std::stable_sort(orden.begin(), orden.end(),
                     [&](std::size_t a, std::size_t b) { return claves[a] < claves[b]; });

    std::vector<Qso> ordenados;
    ordenados.reserve(lista_qsos.size());
    std::vector<std::string> claves_ordenadas;
    claves_ordenadas.reserve(lista_qsos.size());
    for (std::size_t i : orden) {
        ordenados.push_back(std::move(lista_qsos[i]));
        claves_ordenadas.push_back(std::move(claves[i]));
    }
    lista_qsos = std::move(ordenados);
    if (posiciones) *posiciones = orden;

    const auto tope = static_cast<unsigned long long>(group_size);
    Grupo actual;
    // Null means no call yet, as an empty call is a valid key. The pointer stays valid because
    // claves_ordenadas no longer changes.
    const std::string* call_actual = nullptr;
    // A moved record is not read again: the loop compares the separate keys.
    const auto tomar = [&](std::size_t i) { return mover ? std::move(lista_qsos[i]) : Qso(lista_qsos[i]); };
    for (std::size_t i = 0; i < lista_qsos.size(); ++i) {
        const std::string& c = claves_ordenadas[i];
        // Sorted keys put each call in one run, so comparing with the current call is enough. Five
        // QSOs of one call with a limit of 2 give groups of 2, 2 and 1.
        if (call_actual == nullptr || c != *call_actual) {
            if (!actual.empty()) grupos.push_back(std::move(actual));
            actual.clear();
            actual.push_back(tomar(i));
            call_actual = &c;
        } else if (actual.size() < tope) {
            actual.push_back(tomar(i));
        } else {
            grupos.push_back(std::move(actual));
            actual.clear();
            actual.push_back(tomar(i));
        }
    }
    if (!actual.empty()) grupos.push_back(std::move(actual));
    return grupos;
}

}  // namespace

std::vector<Grupo> agrupar_qsos(std::vector<Qso>& lista_qsos, long long group_size) {
    return agrupar(lista_qsos, group_size, false);
}

std::vector<Grupo> agrupar_qsos(std::vector<Qso>&& lista_qsos, long long group_size) {
    // The local list takes the records over, so the caller's list should not be relied on
    // afterwards.
    std::vector<Qso> lista = std::move(lista_qsos);
    return agrupar(lista, group_size, true);
}

long long tamano_grupo(const Plantilla& plantilla) { return leer_grupo(plantilla); }

std::string mensaje_grupo_vacio(long long tamano) {
    return "La plantilla tiene qso_group_size " + std::to_string(tamano) + ": ninguna QSO cabe en una tarjeta.";
}

std::vector<Grupo> agrupar_qsos(std::vector<Qso>&& lista_qsos, long long group_size,
                                std::vector<std::size_t>& posiciones) {
    std::vector<Qso> lista = std::move(lista_qsos);
    return agrupar(lista, group_size, true, &posiciones);
}

}  // namespace cards
