/*
 * Carries a template between its JSON file and the editor's document. Loading parses the whole
 * file into a separate PlantillaLeida and touches the editor once that has worked. Saving goes the
 * other way: check the boxes, choose the destination, adapt the background paths, write the file,
 * then tell the document where it lives. The reading helpers report trouble by throwing;
 * guardar_plantilla_en and cargar_plantilla_existente turn that into dialogs, while
 * cargar_plantilla lets it through to its caller.
 */
#include "archivo_plantilla.h"

#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "carpeta_plantillas.h"
#include "estado_editor.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/plantilla.h"
#include "plantilla/valores.h"
#include "reglas_editor.h"
#include "sistema/error_sistema.h"
#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"
#include "vista_pdf.h"
#include "vista_previa.h"

namespace editor {

namespace {

// Milliseconds between the return of the "cargada" message and bringing the editor window forward.
constexpr int FOCO_TRAS_CARGA_MS = 10;
// Before a reason Load gives about a value of the back side.
constexpr char TEXTO_EN_REVERSO[] = "Reverso: ";

std::string utf8(const QString& s) { return s.toStdString(); }

// Save's check of a number box: the reason it refuses the text, as thrown.
void comprobar_caja(const ReglaCaja& regla, const QString& texto) {
    // The exception ends in the catch of guardar_plantilla_en, so the first box refused stops the
    // save before any folder or file is touched.
    if (const auto motivo = motivo_caja(regla, texto)) throw std::invalid_argument(motivo->toStdString());
}

// A side's background, fields, texts and lines, read from the members of
// `objeto` (the template, or its back side). Fixed texts and lines are taken
// over as the file has them; the previews leave out a member they cannot use.
QString leer_fondo(const cards::Plantilla& objeto) {
    // A missing 'fondo' means no background and gives an empty string; one that is present but is
    // not a string is an error.
    const cards::Plantilla* f = cards::buscar(objeto, "fondo");
    if (!f) return {};
    if (!f->is_string()) throw cards::ErrorPlantilla("El valor de 'fondo' debe ser la ruta de una imagen.");
    return texto_valor(*f);
}

// Appends to `entradas` in the order the object iterates, without clearing it first. An empty
// object is accepted here, although Save asks for at least one field on the front.
void leer_campos(const cards::Plantilla& campos, CamposData& entradas) {
    if (!campos.is_object()) throw cards::ErrorPlantilla("El valor de 'campos' debe ser un objeto.");
    for (auto it = campos.begin(); it != campos.end(); ++it) entradas.push_back(entrada_cargada(it.key(), it.value()));
}

void leer_textos_lineas(const cards::Plantilla& objeto, CaraPlantilla& cara) {
    // A missing key leaves its list as it was. The check covers the list itself and not its
    // elements, so a list with an odd element still loads.
    for (auto [clave, lista] : {std::pair{"textos", &cara.textos}, std::pair{"lineas", &cara.lineas}}) {
        if (const cards::Plantilla* v = cards::buscar(objeto, clave)) {
            if (!v->is_array())
                throw cards::ErrorPlantilla("El valor de '" + std::string(clave) + "' debe ser una lista.");
            *lista = *v;
        }
    }
}

// What Load takes from a template file: its name and everything else the
// editor shows. Throws cards::ErrorPlantilla naming the first value it
// cannot use, in the form's order, the back side's last.
struct PlantillaLeida {
    QString nombre;
    ValoresPlantilla estado;
};

// 'tamaño_mm' and 'campos' go through requerir; the other members may be missing and fall back to
// an empty text, a default or false. Everything is gathered in a local value, so a throw halfway
// leaves nothing half loaded.
PlantillaLeida leer_para_editor(const cards::Plantilla& plantilla) {
    PlantillaLeida leida;
    const cards::Plantilla* nombre = cards::buscar(plantilla, "nombre");
    leida.nombre = nombre ? texto_valor(*nombre) : QString();

    ValoresPlantilla& s = leida.estado;
    const cards::Plantilla& tamano = cards::requerir(plantilla, "tamaño_mm");
    // Elements after the second are ignored: [140, 90, 3] gives a width of 140 and a height of 90.
    if (!tamano.is_array() || tamano.size() < 2)
        throw cards::ErrorPlantilla("El valor de 'tamaño_mm' debe ser una lista con el ancho y el alto.");
    s.ancho = texto_valor(tamano[0]);
    s.alto = texto_valor(tamano[1]);

    // Sizes, group and spacing are kept as text, the form in which the boxes hold them. No range
    // is checked here; guardar_plantilla_en tests these same four values against their ReglaCaja.
    const cards::Plantilla* grupo = cards::buscar(plantilla, "qso_group_size");
    s.grupo = grupo ? texto_valor(*grupo) : texto_valor(cards::GRUPO_DEFECTO);
    const cards::Plantilla* espaciado = cards::buscar(plantilla, "qso_spacing_mm");
    s.espaciado = espaciado ? texto_valor(*espaciado) : texto_valor(cards::ESPACIADO_DEFECTO_MM);

    s.anverso.fondo = leer_fondo(plantilla);
    const cards::Plantilla* etiquetas = cards::buscar(plantilla, "imprimir_etiquetas");
    s.etiquetas = etiquetas ? leer_imprimir_etiquetas(*etiquetas) : false;
    const cards::Plantilla* posicion = cards::buscar(plantilla, "posicion_etiqueta");
    s.posicion = posicion ? texto_valor(*posicion) : texto_valor(std::string(cards::POSICION_DEFECTO));

    leer_campos(cards::requerir(plantilla, "campos"), s.anverso.campos);
    leer_textos_lineas(plantilla, s.anverso);

    // The back side: each of its members may be missing. The whole record is
    // kept, so that Save writes what the editor does not know as it was.
    if (const cards::Plantilla* reverso = cards::buscar(plantilla, CLAVE_REVERSO)) {
        if (!reverso->is_object()) throw cards::ErrorPlantilla("El valor de 'reverso' debe ser un objeto.");
        // The helpers serve both sides and their messages do not say which one, so the prefix is
        // added here: "Reverso: El valor de 'campos' debe ser un objeto." The check above stays
        // outside the try because its message already names 'reverso'.
        try {
            s.reverso.fondo = leer_fondo(*reverso);
            if (const cards::Plantilla* campos = cards::buscar(*reverso, "campos"))
                leer_campos(*campos, s.reverso.campos);
            leer_textos_lineas(*reverso, s.reverso);
        } catch (const cards::ErrorPlantilla& e) {
            throw cards::ErrorPlantilla(std::string(TEXTO_EN_REVERSO) + e.what());
        }
        s.reverso_leido = *reverso;
    }
    return leida;
}

}  // namespace

std::string carpeta_de_carga(EstadoEditor& e) {
    return cards::ruta_a_utf8(carpeta_para_cargar(e.plataforma->carpeta_trabajo(), e.plataforma->carpeta_documentos()));
}

const std::vector<comun::TipoArchivo>& tipos_plantilla() {
    static const std::vector<comun::TipoArchivo> tipos{{"Perfil JSON", "*.json"}};
    return tipos;
}

// `carpeta_usada` is written just when the folder is chosen here, for a template without a file,
// and before the folder is created, so the caller knows it even if creating it fails. Otherwise it
// keeps its value.
bool guardar_plantilla_en(EstadoEditor& e, const std::optional<std::filesystem::path>& ruta_destino,
                          std::filesystem::path* carpeta_usada) {
    const DocumentoPlantilla& doc = e.documento;
    // Trimmed, so a name of blanks counts as empty and the file name built from it below has no
    // blanks at its ends.
    const QString nombre = doc.nombre().trimmed();
    if (nombre.isEmpty()) {
        e.dialogos->aviso(TITULO_PLANTILLA, "El nombre no puede estar vacío.");
        return false;
    }
    try {
        // The sizes are checked before the field list, in the form's order.
        comprobar_caja(REGLA_ANCHO, doc.valores().ancho);
        comprobar_caja(REGLA_ALTO, doc.valores().alto);
        if (doc.valores().anverso.campos.empty()) {
            e.dialogos->aviso(TITULO_PLANTILLA, "Añade al menos un campo.");
            return false;
        }
        comprobar_caja(REGLA_GRUPO, doc.valores().grupo);
        comprobar_caja(REGLA_ESPACIADO, doc.valores().espaciado);

        std::filesystem::path destino;
        if (ruta_destino) {
            destino = *ruta_destino;
        } else if (!doc.ruta().isEmpty()) {
            destino = cards::ruta_desde_qt(doc.ruta());
        } else {
            // Here the name becomes a file name, "Concurso" giving Concurso.json, so it must pass
            // as one. The other two branches already have a path.
            comprobar_nombre_archivo(nombre);
            const std::filesystem::path carpeta =
                carpeta_para_guardar(e.plataforma->carpeta_trabajo(), e.plataforma->carpeta_documentos());
            if (carpeta_usada) *carpeta_usada = carpeta;
            // With an error_code the call reports failure without throwing, which lets the message
            // name the folder. A folder that already exists is not an error.
            std::error_code error;
            std::filesystem::create_directories(carpeta, error);
            if (error)
                throw std::runtime_error("No se pudo crear la carpeta '" + cards::ruta_a_utf8(carpeta) +
                                         "': " + cards::texto_error_sistema(error));
            destino = carpeta / cards::ruta_desde_utf8(utf8(nombre + QStringLiteral(".json")));
        }
        // Taken now because guardado_en changes doc.ruta(); both the background paths and
        // al_guardar need the old one. It is empty for a template never saved.
        const std::filesystem::path antes = cards::ruta_desde_qt(doc.ruta());
        DatosVista datos = datos_vista(e);
        // Relative backgrounds name the same images from the new folder.
        const auto movido = [&](const QString& fondo) {
            return QString::fromStdString(fondo_tras_mover(utf8(fondo), antes, destino));
        };
        datos.fondo = movido(datos.fondo);
        // Stays without a value when there is no back side, which differs from a back side whose
        // background is empty.
        std::optional<QString> fondo_reverso;
        if (datos.reverso) fondo_reverso = datos.reverso->fondo = movido(datos.reverso->fondo);
        // The write comes before guardado_en: if it throws, the document keeps its old path and
        // backgrounds, as the moved ones are so far just in `datos`.
        cards::escribir_plantilla(destino, plantilla_del_editor(datos));
        e.documento.guardado_en(cards::ruta_qt(destino), datos.fondo, fondo_reverso);
        e.actualizar_lienzo_vista();
        if (e.al_guardar) sin_escapar(e, "Anotar la plantilla guardada", [&] { e.al_guardar(antes, destino); });
        return true;
    } catch (const std::exception& ex) {
        e.dialogos->error("Guardar", ex.what());
        return false;
    }
}

void cargar_plantilla(EstadoEditor& e, const std::filesystem::path& ruta) {
    const PlantillaLeida leida = leer_para_editor(cards::leer_plantilla(ruta));
    // From here on nothing reads the file any more. The selection is cleared because its key
    // belongs to the old template and could match an item of the new one.
    e.destroy_active_editor();
    e.seleccion = {};
    e.documento.cargar(leida.nombre, leida.estado, cards::ruta_qt(ruta));
}

void cargar_plantilla_existente(EstadoEditor& e) {
    const auto elegida = e.dialogos->abrir_archivo("Selecciona plantilla JSON",
                                                   carpeta_de_carga(e),
                                                   tipos_plantilla());
    if (!elegida) return;
    try {
        const std::filesystem::path ruta = cards::ruta_desde_utf8(*elegida);
        cargar_plantilla(e, ruta);
        e.dialogos->info(TITULO_PLANTILLA,
                         "Plantilla '" + cards::ruta_a_utf8(ruta.filename()) + "' cargada.");
        QWidget* ventana = e.ventana;
        // The window is the timer's context object, so if it is destroyed within the delay the
        // call is dropped and the captured pointer is not used.
        QTimer::singleShot(FOCO_TRAS_CARGA_MS, ventana, [ventana] {
            ventana->activateWindow();
            ventana->raise();
        });
    } catch (const std::exception& ex) {
        e.dialogos->error("Error al cargar", ex.what());
    }
}

}  // namespace editor
