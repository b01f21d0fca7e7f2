/*
 * Stores each remembered choice under a fixed key of one QSettings object, opened on the user's
 * settings or on a given INI file. Readers fall back to an empty value or false when the key is
 * absent; the recordar_ methods all write through escribir.
 */
#include "ajustes_programa.h"

#include <QSettings>
#include <QString>

#include "sistema/nombre_ajustes.h"

namespace comun {

namespace {

// The text before the slash is a QSettings group. Changing a key leaves values already stored
// under the old one unread.
constexpr char CLAVE_CARPETA_LOG[] = "carpetas/log";
constexpr char CLAVE_CARPETA_PLANTILLA[] = "carpetas/plantilla";
constexpr char CLAVE_CARPETA_SALIDA[] = "carpetas/salida";
constexpr char CLAVE_POR_QSL[] = "ventana_principal/por_qsl";
constexpr char CLAVE_LUGAR_EDITOR[] = "editor/lugar";

const char* clave_carpeta(CarpetaRecordada cual) {
    switch (cual) {
    case CarpetaRecordada::log: return CLAVE_CARPETA_LOG;
    case CarpetaRecordada::plantilla: return CLAVE_CARPETA_PLANTILLA;
    // Leaves the switch for the return below, so every path yields a key.
    case CarpetaRecordada::salida: break;
    }
    return CLAVE_CARPETA_SALIDA;
}

}  // namespace

AjustesPrograma::AjustesPrograma()
    : ajustes_(std::make_unique<QSettings>(QString::fromLatin1(cards::ORGANIZACION_AJUSTES),
                                           QString::fromLatin1(cards::PROGRAMA_AJUSTES))) {}

AjustesPrograma::AjustesPrograma(const std::string& archivo)
    : ajustes_(std::make_unique<QSettings>(QString::fromStdString(archivo), QSettings::IniFormat)) {}

// Defined here, where QSettings is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
AjustesPrograma::~AjustesPrograma() = default;

std::string AjustesPrograma::carpeta(CarpetaRecordada cual) const {
    return ajustes_->value(QLatin1String(clave_carpeta(cual))).toString().toStdString();
}

void AjustesPrograma::recordar_carpeta(CarpetaRecordada cual, const std::string& carpeta) {
    escribir(clave_carpeta(cual), QString::fromStdString(carpeta));
}

bool AjustesPrograma::por_qsl() const { return ajustes_->value(QLatin1String(CLAVE_POR_QSL), false).toBool(); }

void AjustesPrograma::recordar_por_qsl(bool marcado) { escribir(CLAVE_POR_QSL, marcado); }

QByteArray AjustesPrograma::lugar_editor() const {
    return ajustes_->value(QLatin1String(CLAVE_LUGAR_EDITOR)).toByteArray();
}

void AjustesPrograma::recordar_lugar_editor(const QByteArray& lugar) { escribir(CLAVE_LUGAR_EDITOR, lugar); }

void AjustesPrograma::escribir(const char* clave, const QVariant& valor) {
    ajustes_->setValue(QLatin1String(clave), valor);
    // setValue alone may hold the change in memory until later; sync writes it out now.
    ajustes_->sync();
}

}  // namespace comun
