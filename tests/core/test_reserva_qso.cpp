// Records cut from a reader's lots: they outlive the reader, travel between
// threads, and each lot goes with its last record (the sanitizer build
// checks that nothing is freed twice, early or never).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "adif/nombres_campo.h"
#include "adif/qso.h"
#include "adif/reserva_qso.h"

namespace {

using cards::Qso;

Qso de_lote(cards::ReservaQso& reserva, std::string_view call, std::string_view comentario) {
    static const std::uint16_t CALL = cards::nombres_campo::numero("CALL");
    static const std::uint16_t COMMENT = cards::nombres_campo::numero("COMMENT");
    const Qso::CampoNumerado campos[] = {{CALL, call}, {COMMENT, comentario}};
    Qso q;
    q.llenar_numerados(2, call.size() + comentario.size(), [&](std::size_t k) { return campos[k]; }, &reserva);
    return q;
}

TEST(ReservaQso, RecordsOutliveTheReserveAndFreeTheirLotsFromAnyThread) {
    // Three lots and more of records, the reserve gone before any of them.
    const std::string relleno(300, 'x');
    std::vector<Qso> registros;
    {
        cards::ReservaQso reserva;
        for (std::size_t k = 0; registros.size() * relleno.size() < 3 * cards::ReservaQso::LOTE; ++k)
            registros.push_back(de_lote(reserva, "EA" + std::to_string(k), relleno));
    }
    const std::size_t n = registros.size();
    for (std::size_t k = 0; k < n; k += 997) EXPECT_EQ(registros[k].get("CALL"), "EA" + std::to_string(k));

    // A copy has a block of its own; a changed record too.
    const Qso copia = registros[n / 2];
    Qso cambiado = registros[1];
    cambiado.set("COMMENT", "cambiado");
    registros[2] = std::move(registros[3]);
    registros[4] = registros[5];

    // Every other record dies on another thread, the rest here, lots shared.
    std::vector<Qso> pares, impares;
    for (std::size_t k = 0; k < n; ++k) (k % 2 ? impares : pares).push_back(std::move(registros[k]));
    registros.clear();
    std::thread otro([&] { impares.clear(); });
    pares.clear();
    otro.join();

    EXPECT_EQ(copia.get("CALL"), "EA" + std::to_string(n / 2));
    EXPECT_EQ(cambiado.get("COMMENT"), "cambiado");
    EXPECT_EQ(cambiado.get("CALL"), "EA1");
}

TEST(ReservaQso, ARecordLargerThanALotHasABlockOfItsOwn) {
    cards::ReservaQso reserva;
    const Qso pequeno = de_lote(reserva, "EA1A", "corto");
    const std::string enorme(cards::ReservaQso::LOTE + 10, 'y');
    const Qso grande = de_lote(reserva, "EA2B", enorme);
    const Qso otro = de_lote(reserva, "EA3C", "corto");
    EXPECT_EQ(grande.get("COMMENT"), enorme);
    EXPECT_EQ(pequeno.get("CALL"), "EA1A");
    EXPECT_EQ(otro.get("CALL"), "EA3C");
    EXPECT_EQ(pequeno, (Qso{{"CALL", "EA1A"}, {"COMMENT", "corto"}})) << "equal to the same record built alone";
}

}  // namespace
