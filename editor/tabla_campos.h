#pragma once
// The editor's field list: the table `campos_tree` with its in-place cell
// editors, the reference text `texto_info` and the add row.

#include <QString>
#include <QStringList>

#include "campos.h"
#include "estado_editor.h"
#include "plantilla/plantilla.h"

class QGroupBox;

namespace editor {

// campos_adif_disponibles: the 18 fields offered for adding, in offer order.
const QStringList& campos_adif_disponibles();
// fuentes_disponibles: the font list, the 14 standard PDF fonts first and
// then the installed families (read once).
const QStringList& fuentes_disponibles();
inline constexpr int FILAS_LISTA_FUENTES = 12;
// Ids of the value columns after the name column: x, y, fuente, tamaño, del.
const QStringList& columnas_tabla();

// The offer: the offered fields, in their order, whose name is not already in
// `campos` (compared in upper case).
QStringList campos_ofrecidos(const CamposData& campos);
// The drop-down's choice after the offer changed: kept when still offered,
// the first offered name otherwise, unchanged when nothing is offered.
QString eleccion_tras_oferta(const QStringList& oferta, const QString& actual);

// The value an in-place edit stores: x and y a decimal number not below 0,
// tamaño a whole number of at least 1, fuente the text as it is. Throws
// std::invalid_argument with the message for "Valor inválido".
cards::Plantilla validar_valor_celda(const QString& columna, const QString& texto);

// The reference text: 16 lines, the field name padded to 12 characters, a
// blank and what the field holds.
QString texto_referencia();

// Fills the cards "Campos añadidos", "Campos ADIF disponibles" and "Añadir
// nuevo campo" and binds the table: "Propiedades…" in the add row and a
// double click on a row's name open "Propiedades del campo" for the row's
// field, and the name's tooltip lists the options it has. Sets the widgets and the operations
// actualizar_treeview, actualizar_campos_disponibles and
// destroy_active_editor in `e`, whose other operations it calls.
void construir_tabla_campos(EstadoEditor& e, QGroupBox* card_campos, QGroupBox* card_info,
                            QGroupBox* card_anadir);

}  // namespace editor
