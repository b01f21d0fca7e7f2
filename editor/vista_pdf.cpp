/*
 * Turns the editor's values into a template record and, for the preview, into a PDF on disk that a
 * window then shows. The record is built in one place; the preview starts from that same record
 * and replaces only the few values it cannot draw with, and the number of sample rows is then read
 * from the adjusted record. The functions that build records throw on bad values. Those that make
 * and show the PDF catch these exceptions and report them in a dialog, so a preview that fails
 * simply ends.
 */
#include "vista_pdf.h"

#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "lectura.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/valores.h"
#include "reglas_editor.h"
#include "sistema/error_sistema.h"
#include "sistema/rutas.h"
#include "presentar_mensaje.h"
#include "ventana_pdf.h"
#include "tarjeta/dibujo_tarjetas.h"

namespace editor {

namespace {

using cards::ALTO_DEFECTO_MM;
using cards::ANCHO_DEFECTO_MM;

constexpr double ESPACIADO_SUSTITUTO_MM = cards::ESPACIADO_DEFECTO_MM;  // a spacing of 0 in the PDF preview
constexpr const char* PREFIJO_CONSOLA = "[Vista previa PDF] ";
constexpr const char* NOMBRE_SUSTITUTO = "PREVIEW";
constexpr const char* TITULO_VISTA_PREVIA = "Vista previa";
constexpr const char* TEXTO_SIN_CAMPOS = "Añade al menos un campo.";

std::string utf8(const QString& s) { return s.toStdString(); }

// Returns the path of a file that already exists, empty and closed, so the name stays taken until
// the renderer writes to it.
QString crear_archivo_temporal(const std::string& carpeta) {
    QTemporaryFile archivo(
        QDir(QString::fromStdString(carpeta)).filePath(QStringLiteral("velcarta_vista_previa_XXXXXX.pdf")));
    // Without this the file would be deleted when `archivo` goes out of scope, and the returned
    // path would point to nothing.
    archivo.setAutoRemove(false);
    if (!archivo.open()) {
        // Taken right after the failed open: building the message makes other calls that could
        // overwrite the system's last error.
        const std::error_code causa = cards::ultimo_error_sistema();
        throw std::runtime_error("No se pudo crear el archivo temporal en '" + carpeta +
                                 "': " + cards::texto_error_archivo(archivo, causa));
    }
    // The name is final only after open(), which puts real characters in place of the XXXXXX.
    const QString ruta = archivo.fileName();
    archivo.close();
    return ruta;
}

// The console line for those who have one; the dialog for everyone (a GUI
// program on Windows has no console).
void avisar(comun::Dialogos& dialogos, const std::string& motivo) {
    std::cerr << PREFIJO_CONSOLA << motivo << std::endl;
    dialogos.error(TITULO_VISTA_PREVIA, motivo);
}

// The fields as the record holds them: each field's values with their JSON
// type (place, font, size, then the optional members it has).
cards::Plantilla campos_del_editor(const CamposData* entradas) {
    cards::Plantilla campos = cards::Plantilla::object();
    if (!entradas) return campos;
    for (const CampoEntrada& campo : *entradas) {
        const cards::Plantilla& nombre_campo = cards::requerir(campo, "nombre");
        if (!nombre_campo.is_string())
            throw cards::ErrorPlantilla("El nombre de un campo no es un texto: " + nombre_campo.dump());
        // Each value with the JSON type it has, loaded or typed.
        cards::Plantilla colocacion = cards::Plantilla::object();
        // A missing key is skipped, not filled with a default, so an incomplete entry stays
        // incomplete in the record.
        for (const char* clave : {"x_mm", "y_mm", "font", "size"})
            if (const cards::Plantilla* v = cards::buscar(campo, clave)) colocacion[clave] = *v;
        // The options only when set: a field without them keeps its form.
        for (std::string_view clave : MIEMBROS_OPCIONALES)
            if (const cards::Plantilla* v = cards::buscar(campo, clave)) colocacion[std::string(clave)] = *v;
        // Fields are keyed by name: of two entries with the same name, the later one replaces the
        // earlier.
        campos[nombre_campo.get<std::string>()] = std::move(colocacion);
    }
    return campos;
}

// The back side's record: each of its members when it holds something or
// the loaded record had it, then the loaded members the editor does not
// edit, as they were.
cards::Plantilla reverso_del_editor(const CaraVista& cara) {
    // A loaded back side that is not a JSON object counts as none at all, so the lookups below
    // never run on another type.
    const cards::Plantilla* leida = cara.leida && cara.leida->is_object() ? cara.leida : nullptr;
    const auto tenia = [leida](const char* clave) { return leida && leida->contains(clave); };
    const auto con_algo = [](const cards::Plantilla* lista) { return lista && !lista->empty(); };
    cards::Plantilla reverso = cards::Plantilla::object();
    // For example, a back side loaded with an empty "fondo" keeps it as an empty text, while one
    // loaded without it gets no "fondo" until a background is set.
    if (!cara.fondo.isEmpty() || tenia("fondo")) reverso["fondo"] = utf8(cara.fondo);
    if ((cara.campos && !cara.campos->empty()) || tenia("campos")) reverso["campos"] = campos_del_editor(cara.campos);
    for (auto [clave, lista] : {std::pair{"textos", cara.textos}, std::pair{"lineas", cara.lineas}})
        if (con_algo(lista) || tenia(clave)) reverso[clave] = lista ? *lista : cards::Plantilla::array();
    // The names in MIEMBROS_CARA are skipped because copying them would put the loaded values back
    // over the edited ones written above.
    if (leida)
        for (auto it = leida->begin(); it != leida->end(); ++it)
            if (std::find(MIEMBROS_CARA.begin(), MIEMBROS_CARA.end(), it.key()) == MIEMBROS_CARA.end())
                reverso[it.key()] = it.value();
    return reverso;
}

}  // namespace

cards::Plantilla plantilla_del_editor(const DatosVista& datos) {
    // The numbers are read in the order width, height, group size, spacing; with several bad ones,
    // the exception is about the first. Only a truly empty box takes the default: one holding just
    // spaces goes to leer_decimal.
    const double ancho =
        datos.ancho_texto.isEmpty() ? ANCHO_DEFECTO_MM : leer_decimal(datos.ancho_texto, QString::fromUtf8(CAJA_ANCHO));
    const double alto =
        datos.alto_texto.isEmpty() ? ALTO_DEFECTO_MM : leer_decimal(datos.alto_texto, QString::fromUtf8(CAJA_ALTO));
    const long long grupo = datos.leer_grupo();
    const double espaciado = datos.leer_espaciado();

    cards::Plantilla plantilla = cards::Plantilla::object();
    plantilla["nombre"] = utf8(datos.nombre.trimmed());
    plantilla["tamaño_mm"] = cards::Plantilla::array({ancho, alto});
    plantilla["fondo"] = utf8(datos.fondo);
    plantilla["imprimir_etiquetas"] = datos.etiquetas;
    plantilla["posicion_etiqueta"] = utf8(datos.posicion);
    plantilla["qso_group_size"] = grupo;
    plantilla["qso_spacing_mm"] = espaciado;
    plantilla["campos"] = campos_del_editor(datos.campos);
    // Written only when there are some: other templates keep their form.
    if (datos.textos && !datos.textos->empty()) plantilla["textos"] = *datos.textos;
    if (datos.lineas && !datos.lineas->empty()) plantilla["lineas"] = *datos.lineas;
    // Depends on the back side existing, not on what it holds: an empty new one is still written,
    // as an empty object.
    if (datos.reverso) plantilla[CLAVE_REVERSO] = reverso_del_editor(*datos.reverso);
    return plantilla;
}

cards::Plantilla plantilla_de_vista(const DatosVista& datos) {
    cards::Plantilla plantilla = plantilla_del_editor(datos);
    // The name arrives trimmed, so one made only of spaces is replaced too.
    if (plantilla["nombre"].get_ref<const std::string&>().empty()) plantilla["nombre"] = std::string(NOMBRE_SUSTITUTO);
    // A group size of 0 or -3 becomes 1. grupos_de_vista relies on this, since it converts the
    // number to an unsigned count.
    plantilla["qso_group_size"] = std::max(1LL, plantilla["qso_group_size"].get<long long>());
    // Rows of the PDF preview never sit on top of each other.
    if (plantilla["qso_spacing_mm"].get<double>() == 0.0) plantilla["qso_spacing_mm"] = ESPACIADO_SUSTITUTO_MM;
    return plantilla;
}

// The result is always a single group, hence one card. `plantilla` must have a group size of at
// least 1, as plantilla_de_vista leaves it. The limit on rows applies to the samples only; the
// log's QSOs are passed on whole.
std::vector<cards::Grupo> grupos_de_vista(const DatosVista& datos, const cards::Plantilla& plantilla) {
    const long long copias = std::min(plantilla["qso_group_size"].get<long long>(), MAX_FILAS_PREVIEW);
    return {datos.qsos && !datos.qsos->empty() ? *datos.qsos
                                               : cards::Grupo(static_cast<std::size_t>(copias), DUMMY_QSO())};
}

std::optional<std::string> generar_pdf_vista(const DatosVista& datos, comun::Dialogos& dialogos,
                                             cards::Plataforma& plataforma) {
    // Only the front's fields count here: a template with fields on the back alone gets this
    // notice too.
    if (!datos.campos || datos.campos->empty()) {
        dialogos.aviso(TITULO_VISTA_PREVIA, TEXTO_SIN_CAMPOS);
        return std::nullopt;
    }

    cards::Plantilla plantilla;
    QString ruta;
    try {
        // The record comes before the file, so a value that cannot be read leaves no temporary
        // file behind.
        plantilla = plantilla_de_vista(datos);
        ruta = crear_archivo_temporal(plataforma.carpeta_temporal());
    } catch (const std::exception& e) {
        avisar(dialogos, e.what());
        return std::nullopt;
    }

    const std::vector<cards::Grupo> grupos = grupos_de_vista(datos, plantilla);
    cards::OpcionesDibujo opciones;
    opciones.ruta_plantilla = cards::ruta_desde_utf8(utf8(datos.ruta_plantilla));
    if (!comun::generar_pdf_con_dialogos(grupos, plantilla, utf8(ruta), dialogos, opciones)) return std::nullopt;
    return utf8(ruta);
}

void mostrar_pdf_vista(QWidget* editor, const DatosVista& datos, comun::Dialogos& dialogos,
                       cards::Plataforma& plataforma) {
    const std::optional<std::string> ruta = generar_pdf_vista(datos, dialogos, plataforma);
    // No message here: generar_pdf_vista returns nothing only after the user has been told.
    if (!ruta) return;
    try {
        comun::mostrar_vista_pdf(editor, cards::ruta_desde_utf8(*ruta), plataforma);
    } catch (const std::exception& e) {
        avisar(dialogos, e.what());
    }
}

}  // namespace editor
