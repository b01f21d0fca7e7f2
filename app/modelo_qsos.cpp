/*
 * Presents log records as a table in which a row is only an index into the log. Two numberings
 * meet here: filas_ maps a view row to a log position, while the exclusion flags, the repeat
 * results and the records go by log position. Because of that, mostrar can swap or reorder rows
 * without losing a tick. A tick arrives through setData, and marcadas and excluidas read the flags
 * back, by shown row and by whole log respectively.
 */
#include "modelo_qsos.h"

#include "sistema/texto.h"
#include "textos_qt.h"

namespace app {

namespace {

using comun::qs;

// "20240105" shows as "2024-01-05", "1234" or "123456" as "12:34".
QString fecha_legible(std::string_view f) {
    f = cards::recortar(f);
    // Only the length is checked after trimming; a value of another length is shown as it is
    // rather than cut wrongly.
    if (f.size() != 8) return qs(f);
    return qs(f.substr(0, 4)) + QLatin1Char('-') + qs(f.substr(4, 2)) + QLatin1Char('-') + qs(f.substr(6, 2));
}

QString hora_legible(std::string_view h) {
    h = cards::recortar(h);
    if (h.size() != 4 && h.size() != 6) return qs(h);
    return qs(h.substr(0, 2)) + QLatin1Char(':') + qs(h.substr(2, 2));
}

}  // namespace

// The flags and repeat results are sized and computed once here, so the log must not grow, shrink
// or be reordered while the model uses it.
ModeloQsos::ModeloQsos(const std::vector<cards::Qso>& qsos, QObject* padre)
    : QAbstractTableModel(padre), qsos_(qsos), excluida_(qsos.size(), 0), repetidas_(cards::repetidas(qsos)) {}

// Every index must be a valid log position, as the lookups by position do no range check. The
// reset makes views drop the indexes they hold to the old rows.
void ModeloQsos::mostrar(std::vector<std::size_t> indices) {
    beginResetModel();
    filas_ = std::move(indices);
    endResetModel();
}

// Follows the order of the rows: with rows {4, 1, 7} and position 1 excluded, it returns {4, 7}.
std::vector<std::size_t> ModeloQsos::marcadas() const {
    std::vector<std::size_t> r;
    r.reserve(filas_.size());
    for (std::size_t i : filas_)
        if (!excluida_[i]) r.push_back(i);
    return r;
}

// Walks the whole log, so it includes exclusions hidden by the current filter, in ascending log
// order.
std::vector<std::size_t> ModeloQsos::excluidas() const {
    std::vector<std::size_t> r;
    for (std::size_t i = 0; i < excluida_.size(); ++i)
        if (excluida_[i]) r.push_back(i);
    return r;
}

// Only adds exclusions and never ticks a QSO again. Positions past the log's end are skipped, and
// al_cambiar_marca is not called.
void ModeloQsos::excluir(const std::vector<std::size_t>& posiciones) {
    for (std::size_t i : posiciones)
        if (i < excluida_.size()) excluida_[i] = 1;
    // With no rows there is no valid index to announce, hence the guard.
    if (!filas_.empty()) emit dataChanged(index(0, indicativo), index(rowCount() - 1, indicativo), {Qt::CheckStateRole});
}

int ModeloQsos::rowCount(const QModelIndex& padre) const {
    // A valid parent is a cell, and cells have no children in a flat table.
    return padre.isValid() ? 0 : static_cast<int>(filas_.size());
}

int ModeloQsos::columnCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : n_columnas; }

QVariant ModeloQsos::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid() || indice.row() >= rowCount()) return {};
    const std::size_t pos = filas_[static_cast<std::size_t>(indice.row())];
    if (rol == Qt::CheckStateRole && indice.column() == indicativo)
        return excluida_[pos] ? Qt::Unchecked : Qt::Checked;
    // Handled before the general role check because this column also answers the tooltip role,
    // with the longer text.
    if (indice.column() == repetida && (rol == Qt::DisplayRole || rol == Qt::ToolTipRole)) {
        if (repetidas_[pos] == cards::Repetida::no) return {};
        const cards::NombreRepetida& n = cards::nombre_repetida(repetidas_[pos]);
        return qs(rol == Qt::DisplayRole ? n.columna : n.detalle);
    }
    if (rol != Qt::DisplayRole) return {};
    const cards::Qso& q = qsos_[pos];
    switch (indice.column()) {
        case indicativo: return qs(q.get("CALL"));
        case fecha: return fecha_legible(q.get("QSO_DATE"));
        case hora: return hora_legible(q.get("TIME_ON"));
        case banda: return qs(q.get("BAND")).toUpper();
        case modo: {
            const std::string_view sub = cards::recortar(q.get("SUBMODE"));
            // A submode is more specific, so it wins: MODE MFSK with SUBMODE FT4 shows FT4.
            return qs(sub.empty() ? q.get("MODE") : sub).toUpper();
        }
        case estado: return qs(q.get("QSL_SENT")).toUpper();
        case via: return qs(q.get("QSL_SENT_VIA")).toUpper();
    }
    return {};
}

bool ModeloQsos::setData(const QModelIndex& indice, const QVariant& valor, int rol) {
    if (!indice.isValid() || rol != Qt::CheckStateRole || indice.column() != indicativo) return false;
    const std::size_t pos = filas_[static_cast<std::size_t>(indice.row())];
    // The flag is stored before the signal and the callback, so both see the new state when they
    // ask for marcadas or excluidas.
    excluida_[pos] = valor.value<Qt::CheckState>() == Qt::Unchecked;
    emit dataChanged(indice, indice, {Qt::CheckStateRole});
    if (al_cambiar_marca) al_cambiar_marca();
    return true;
}

Qt::ItemFlags ModeloQsos::flags(const QModelIndex& indice) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(indice);
    // Without this flag views would draw the tick but not let the user change it.
    if (indice.isValid() && indice.column() == indicativo) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ModeloQsos::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    if (orientacion != Qt::Horizontal || rol != Qt::DisplayRole) return QAbstractTableModel::headerData(seccion, orientacion, rol);
    // Must keep the order of the Columna enum, whose values index it.
    static const char* const titulos[n_columnas] = {"Indicativo", "Fecha", "Hora", "Banda", "Modo", "Estado", "Vía", "Repetida"};
    return seccion >= 0 && seccion < n_columnas ? QString::fromUtf8(titulos[seccion]) : QVariant();
}

}  // namespace app
