#include "adif/informe_lectura.h"

namespace cards {

std::string con_miles(std::size_t n) {
    std::string cifras = std::to_string(n);
    for (std::ptrdiff_t k = static_cast<std::ptrdiff_t>(cifras.size()) - 3; k > 0; k -= 3)
        cifras.insert(static_cast<std::size_t>(k), ".");
    return cifras;
}

namespace {

std::string cuenta(std::size_t n, const char* singular, const char* plural) {
    return con_miles(n) + " " + (n == 1 ? singular : plural);
}

}  // namespace

std::string resumen_lectura(std::size_t n_qsos, const InformeLectura& informe) {
    std::string linea = cuenta(n_qsos, "QSO", "QSOs");
    if (const std::size_t n = informe.valores_reparados(); n > 0)
        linea += " · " + cuenta(n, "valor reparado", "valores reparados");
    if (const std::size_t n = informe.sin_call_omitidos.size(); n > 0)
        linea += " · " + cuenta(n, "registro omitido", "registros omitidos");
    if (const std::size_t n = informe.textos_saltados; n > 0)
        linea += " · " + cuenta(n, "texto saltado", "textos saltados");
    return linea;
}

std::string detalle_lectura(const InformeLectura& informe) {
    std::string d;
    if (informe.longitudes_en_caracteres > 0)
        d += cuenta(informe.longitudes_en_caracteres, "valor tenía", "valores tenían") +
             " la longitud contada en caracteres en lugar de bytes; se leyeron enteros.\n";
    if (informe.valores_windows_1252 > 0)
        d += cuenta(informe.valores_windows_1252, "valor no era", "valores no eran") +
             " UTF-8 válido y se leyó como Windows-1252.\n";
    if (informe.ultimo_sin_eor_guardado)
        d += "El último registro terminaba sin <EOR>; se guardó porque tiene CALL.\n";
    for (const std::size_t posicion : informe.sin_call_omitidos)
        d += "Se omitió un registro sin <EOR> y sin CALL en el byte " + con_miles(posicion) + ".\n";
    if (informe.textos_saltados > 0)
        d += cuenta(informe.textos_saltados, "texto entre campos se saltó", "textos entre campos se saltaron") +
             ".\n";
    return d;
}

}  // namespace cards
