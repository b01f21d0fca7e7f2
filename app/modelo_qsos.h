#pragma once
// The table of the QSOs that will print: a view over the log's records
// through a list of positions, so that 100,000 rows cost one index each and
// filtering swaps the list. Each row has a tick to leave its QSO out, and
// says whether it repeats a card already sent (worked out once per log).

#include <QAbstractTableModel>

#include <cstddef>
#include <functional>
#include <vector>

#include "adif/qso.h"
#include "cola/seleccion_qsl.h"

namespace app {

class ModeloQsos : public QAbstractTableModel {
public:
    enum Columna { indicativo, fecha, hora, banda, modo, estado, via, repetida, n_columnas };

    // The records outlive the model.
    explicit ModeloQsos(const std::vector<cards::Qso>& qsos, QObject* padre = nullptr);

    // The rows to show: positions in the log, in print order.
    void mostrar(std::vector<std::size_t> indices);
    const std::vector<std::size_t>& mostradas() const { return filas_; }
    // The shown QSOs still ticked, in print order.
    std::vector<std::size_t> marcadas() const;
    // Log positions of the QSOs left out; kept across filter changes.
    std::vector<std::size_t> excluidas() const;
    void excluir(const std::vector<std::size_t>& posiciones);
    // cards::repetidas of the log, by log position.
    const std::vector<cards::Repetida>& repetidas() const { return repetidas_; }
    // Called after a tick changes.
    std::function<void()> al_cambiar_marca;

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int rol) override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol) const override;

private:
    const std::vector<cards::Qso>& qsos_;
    std::vector<std::size_t> filas_;
    std::vector<char> excluida_;  // by log position
    std::vector<cards::Repetida> repetidas_;
};

}  // namespace app
