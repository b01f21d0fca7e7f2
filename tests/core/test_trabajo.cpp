// The generation job's logic: checks, grouping, file names, renderer calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <tuple>
#include <variant>

#include "carpeta_temporal.h"
#include "cola/agrupar_qsos.h"
#include "hoja/dibujo_hojas.h"
#include "mensajes_vistos.h"
#include "pdf_leido.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla_prueba.h"
#include "sistema/rutas.h"
#include "sistema/rutas.h"
#include "sistema/texto.h"
#include "trabajo/nombres_qsl.h"
#include "trabajo/trabajo.h"

namespace {

using cards::Qso;
using pruebas::CarpetaTemporal;
using pruebas::MensajesVistos;
using pruebas::escribir_archivo;

// Stands in for the operating system in the job: it notes what it is asked to open and how long to
// pause, and gives fixed answers to the rest. A test can then check these effects without a viewer
// starting.
class PlataformaAnotada : public cards::Plataforma {
public:
    std::vector<std::string> abiertos;
    std::vector<std::chrono::milliseconds> pausas;
    // Documents and previews go to the same list, so an empty list shows that neither was opened.
    void abrir_salida(const std::string& r) override { abiertos.push_back(r); }
    void abrir_vista_previa(const std::string& r) override { abiertos.push_back(r); }
    // Noted without sleeping, so the job's pause costs the tests no time.
    void pausa(std::chrono::milliseconds d) override { pausas.push_back(d); }
    std::string nombre_sistema() override { return "Linux"; }
    std::string version_sistema() override { return "6"; }
    int version_principal_sistema() override { return 6; }
    std::string carpeta_trabajo() override { return "."; }
    std::string carpeta_temporal() override { return "."; }
    std::string carpeta_documentos() override { return "."; }
};

// Gives each record its place in the log as "N", so that the order can be followed after sorting.
// A null pointer leaves the record without CALL, while an empty string is handed to set as an
// empty call sign; both cases have to group together.
std::vector<Qso> qsos_con_calls(std::initializer_list<const char*> calls) {
    std::vector<Qso> v;
    int n = 0;
    for (const char* c : calls) {
        Qso q;
        if (c) q.set("CALL", c);
        q.set("N", std::to_string(n++));
        v.push_back(q);
    }
    return v;
}

// Reduces each group to the "N" values of its records. An expected result can then be written as
// lists of log positions, which tell apart records with the same call sign.
std::vector<std::vector<std::string>> numeros(const std::vector<cards::Grupo>& grupos) {
    std::vector<std::vector<std::string>> r;
    for (const auto& g : grupos) {
        r.emplace_back();
        for (const auto& q : g) r.back().emplace_back(q.get("N"));
    }
    return r;
}

TEST(GroupQsos, SortsByUpperCaseCallByCodePointAndCutsInLogOrder) {
    // nullptr: no CALL at all.
    const std::initializer_list<const char*> log = {"ea4xx", "EA4XX", "/P", nullptr, "", "9A1A", "EA4XX", " ", "ea4xx", "éa1", "ÉA1"};
    // Kept in a variable because this form of the call sorts the caller's list in place, which is
    // checked further down.
    auto qsos = qsos_con_calls(log);
    const auto grupos = cards::agrupar_qsos(qsos, 2);
    // EA4XX stands at positions 0, 1, 6 and 8, counting both cases. Cut in pairs in log order,
    // that gives {0, 1} and {6, 8}; a sort that was not stable could mix them.
    const std::vector<std::vector<std::string>> esperado = {
        {"3", "4"},  // missing and empty CALL come first, in log order
        {"7"},       // a blank call sign is a call sign of its own
        {"2"},       // "/" before digits
        {"5"},       // digits before letters
        {"0", "1"},  // case does not split a call sign; groups of two in log order
        {"6", "8"},
        {"9", "10"},  // Unicode upper case joins é and É, after ASCII letters
    };
    EXPECT_EQ(numeros(grupos), esperado);
    // The list itself is left sorted.
    EXPECT_EQ(qsos.front().get("N"), "3");
    EXPECT_EQ(qsos.back().get("N"), "10");
    // Handing the list over gives the same groups, with the records moved in.
    EXPECT_EQ(numeros(cards::agrupar_qsos(qsos_con_calls(log), 2)), esperado);
}

TEST(GroupQsos, NothingForEmptyListsOrSizesBelowOne) {
    for (long long tamano : {0LL, -3LL}) {
        // The list starts out of order on purpose: if it were sorted before the size was checked,
        // "A" would come to the front.
        auto qsos = qsos_con_calls({"B", "A"});
        EXPECT_TRUE(cards::agrupar_qsos(qsos, tamano).empty());
        EXPECT_EQ(qsos.front().get("CALL"), "B") << "not reordered";
    }
    std::vector<Qso> vacia;
    EXPECT_TRUE(cards::agrupar_qsos(vacia, 3).empty());
}

TEST(GroupQsos, CallSignWithManyQsosGivesRoundedUpGroups) {
    auto qsos = qsos_con_calls({"A", "A", "A", "A", "A", "A", "A"});
    // Seven QSOs in threes give 3, 3 and 1: the last group is kept though it is not full.
    const auto grupos = cards::agrupar_qsos(qsos, 3);
    ASSERT_EQ(grupos.size(), 3u);
    EXPECT_EQ(grupos[2].size(), 1u);
}

TEST(TamanoGrupo, ReadsTheTemplateValueAsTheWorkerDoes) {
    using cards::Plantilla;
    // A missing member means one QSO per card. A number with decimals is cut, not rounded, so 2.9
    // gives 2, and text is accepted when it holds a whole number.
    EXPECT_EQ(cards::tamano_grupo(Plantilla::object()), 1);
    EXPECT_EQ(cards::tamano_grupo(Plantilla::parse(R"({"qso_group_size": 2.9})")), 2);
    EXPECT_EQ(cards::tamano_grupo(Plantilla::parse(R"({"qso_group_size": "3"})")), 3);
    // Decimals are refused when written as text, unlike the number 2.9 above. Null is not the same
    // as a missing member, and a template that is a list instead of an object is refused as well.
    for (const char* malo : {R"({"qso_group_size": "2.5"})", R"({"qso_group_size": "tres"})",
                             R"({"qso_group_size": null})", R"([1, 2])"}) {
        SCOPED_TRACE(malo);
        EXPECT_THROW(cards::tamano_grupo(Plantilla::parse(malo)), cards::ErrorPlantilla);
    }
}

TEST(RaizNombreQsl, MakesAPlainFileNameInTheOutputFolder) {
    // Stems are trimmed and put in upper case, and characters that Windows forbids in names become
    // "_". Device names such as CON or COM7 get an added "_", also before an extension, as in
    // NUL_.TXT. COM0 and CONSOLE are not among them and stay. A final dot is replaced, since
    // Windows drops it.
    const struct {
        std::string call;
        std::string raiz;
    } casos[] = {
        {"QB3W/P", "QB3W_P"},
        {"qb3w/p", "QB3W_P"},
        {"", "SIN_CALL"},
        {"   ", "SIN_CALL"},
        {" ea8/qb3w ", "EA8_QB3W"},
        {"A B\\C:D*E?F\"G<H>I|J", "A_B_C_D_E_F_G_H_I_J"},
        {"X\tY", "X_Y"},
        {"ÑOÑO-1", "ÑOÑO-1"},
        {"con", "CON_"},
        {"Nul.txt", "NUL_.TXT"},
        {"com7", "COM7_"},
        {"LPT1", "LPT1_"},
        {"COM0", "COM0"},
        {"CONSOLE", "CONSOLE"},
        {"ABC.", "ABC_"},
        {"..", "__"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(cards::raiz_nombre_qsl(c.call), c.raiz);
    }
    EXPECT_LE(cards::raiz_nombre_qsl(std::string(10000, 'W')).size(), 120u);
    // The limit is reached exactly, so the cut does not throw away more than it has to.
    EXPECT_EQ(cards::raiz_nombre_qsl(std::string(300, 'A')), std::string(120, 'A'));
    // A cut never splits a UTF-8 sequence.
    const std::string cortada = cards::raiz_nombre_qsl("A" + std::string(100, 'x') + "ÑÑÑÑÑÑÑÑÑÑÑÑ");
    // The stem has 101 ASCII bytes and then twelve letters of two bytes each. After nine of them
    // there are 119 bytes, so a plain cut at 120 would keep half of the tenth; the cut has to fall
    // before it.
    EXPECT_TRUE(cards::es_utf8_valido(cortada)) << cortada;
}

TEST(NombresQsl, CounterIsSharedByCallSignsWithTheSameStem) {
    // One object serves the whole run, because it remembers which names were given. A new one
    // would start again without the number.
    cards::NombresQsl nombres;
    // A missing and an empty call sign share the stem SIN_CALL, and the three spellings that
    // follow share QB3W_P. The first of each gets no number and the next one gets 2.
    const char* calls[] = {nullptr, "", "QB3W/P", "qb3w/p", "QB3W P"};
    std::vector<std::string> r;
    for (const char* c : calls) {
        Qso q;
        if (c) q.set("CALL", c);
        r.push_back(nombres.siguiente(q));
    }
    EXPECT_EQ(r, (std::vector<std::string>{"SIN_CALL.pdf", "SIN_CALL_2.pdf", "QB3W_P.pdf",
                                           "QB3W_P_2.pdf", "QB3W_P_3.pdf"}));
}

// A name is never given twice, as Windows compares names: KB1EFS/2 after
// KB1EFS's second card, and any stem that another stem's counter reached.
TEST(NombresQsl, NoNameIsGivenTwiceWhateverTheStems) {
    cards::NombresQsl nombres;
    // The second card of KB1EFS takes the name KB1EFS_2. The stem of KB1EFS/2 is then already in
    // use, so it goes on to KB1EFS_2_2, and the next spelling to KB1EFS_2_3. KB1EFS meanwhile goes
    // on with its own count and gets KB1EFS_3.
    const char* calls[] = {"KB1EFS", "kb1efs", "KB1EFS/2", "KB1EFS_2", "kb1efs", "KB1EFS 2"};
    std::vector<std::string> r;
    for (const char* c : calls) {
        Qso q;
        q.set("CALL", c);
        r.push_back(nombres.siguiente(q));
    }
    EXPECT_EQ(r, (std::vector<std::string>{"KB1EFS.pdf", "KB1EFS_2.pdf", "KB1EFS_2_2.pdf", "KB1EFS_2_3.pdf",
                                           "KB1EFS_3.pdf", "KB1EFS_2_4.pdf"}));
}

// A small real log and template on disk.
class Trabajo : public ::testing::Test {
protected:
    CarpetaTemporal tmp;
    MensajesVistos mensajes;
    PlataformaAnotada plataforma;

    // The job takes its paths as UTF-8 strings, so file system paths are converted here before
    // they are passed on or compared.
    std::string ruta(const std::string& nombre) { return cards::ruta_a_utf8(tmp / nombre); }

    // Writes log.adi anew on each call and returns its path. The default log has four QSOs:
    // QB3W/P, EA4X, qb3w/p and one without a call sign, at positions 0 to 3. Sorted for the cards
    // they come as 3, 1, 0, 2, and many expectations below rest on that order.
    std::string log_adif(const std::string& contenido = "") {
        const std::string texto =
            contenido.empty()
                ? "VELCARTA test<EOH>\n"
                  "<CALL:6>QB3W/P<QSO_DATE:8>20250101<TIME_ON:4>1030<EOR>\n"
                  "<CALL:4>EA4X<QSO_DATE:8>20250102<TIME_ON:4>1100<EOR>\n"
                  "<CALL:6>qb3w/p<QSO_DATE:8>20250103<TIME_ON:4>1200<EOR>\n"
                  "<QSO_DATE:8>20250104<TIME_ON:4>1300<EOR>\n"
                : contenido;
        escribir_archivo(tmp / "log.adi", texto);
        return ruta("log.adi");
    }

    // The extra text is a piece of JSON put among the template's members, so it has to end in a
    // comma. The default asks for one QSO per card, which makes four cards of the default log.
    std::string archivo_plantilla(const std::string& extra = R"("qso_group_size": 1,)") {
        escribir_archivo(tmp / "plantilla.json", pruebas::plantilla_json(extra));
        return ruta("plantilla.json");
    }
};

TEST_F(Trabajo, MissingInputsAreReportedFirst) {
    const std::string t = archivo_plantilla();
    const std::string a = log_adif();
    // Two rows leave a path empty and two name a file that does not exist. All four have to give
    // the same warning.
    const std::pair<std::string, std::string> casos[] = {
        {"", t}, {a, ""}, {ruta("no.adi"), t}, {a, ruta("no.json")}};
    for (const auto& [adi, plant] : casos) {
        SCOPED_TRACE(adi + " | " + plant);
        // The messages gather in the fixture, so those of the row before have to go first.
        mensajes.limpiar();
        // Even without an output folder, the inputs are checked first.
        EXPECT_FALSE(pruebas::preparado(cards::preparar_trabajo(adi, plant, std::nullopt, std::nullopt, true), mensajes));
        const auto d = mensajes.unico();
        EXPECT_EQ(d.tipo, cards::TipoMensaje::aviso);
        EXPECT_EQ(d.titulo, "Faltan archivos");
        EXPECT_EQ(d.texto, "Selecciona el archivo ADIF y la plantilla.");
    }
}

TEST_F(Trabajo, PerCardModeNeedsAFolder) {
    // Both inputs are valid and the mode is one file per card, so the missing folder is the one
    // thing left to refuse.
    EXPECT_FALSE(pruebas::preparado(cards::preparar_trabajo(log_adif(), archivo_plantilla(), std::nullopt, std::nullopt, true), mensajes));
    const auto d = mensajes.unico();
    EXPECT_EQ(d.tipo, cards::TipoMensaje::error);
    EXPECT_EQ(d.titulo, "Destino inválido");
    EXPECT_EQ(d.texto, "No se ha seleccionado una carpeta de destino.");
}

// The shell chose the document before: the job takes it as it is.
TEST_F(Trabajo, SingleDocumentModeTakesTheChosenOutput) {
    auto trabajo = pruebas::preparado(
        cards::preparar_trabajo(log_adif(), archivo_plantilla(), ruta("elegido.pdf"), std::nullopt, false), mensajes);
    ASSERT_TRUE(trabajo);
    EXPECT_EQ(mensajes.cuantos(), 0u);
    EXPECT_EQ(trabajo->pdf_salida, ruta("elegido.pdf"));
    // In single document mode the job's output is the document itself; in the mode with one file
    // per card it is the folder.
    EXPECT_EQ(cards::salida_trabajo(*trabajo), ruta("elegido.pdf"));
    EXPECT_EQ(trabajo->qsos.size(), 4u);
}

// A log read before (when the user chose it) gives the job its path would
// give; the checks from the destination on are the same.
TEST_F(Trabajo, ALogAlreadyReadGivesTheSameJob) {
    const std::string adi = log_adif();
    const std::string plantilla = archivo_plantilla();
    auto por_ruta =
        pruebas::preparado(cards::preparar_trabajo(adi, plantilla, ruta("s.pdf"), std::nullopt, false), mensajes);
    // The reading gives either the log or the message to show, so the kind held has to be checked
    // before it is taken out.
    auto leido = cards::leer_log_trabajo(adi, true);
    ASSERT_TRUE(std::holds_alternative<cards::LogLeido>(leido));
    const cards::LogLeido log = std::get<cards::LogLeido>(leido);
    auto con_log = pruebas::preparado(cards::preparar_trabajo(log, plantilla, ruta("s.pdf"), std::nullopt, false),
                                      mensajes);
    // Both jobs are looked into below, so a null one has to end the test here.
    ASSERT_TRUE(por_ruta && con_log);
    EXPECT_EQ(mensajes.cuantos(), 0u);
    // The two jobs are compared member by member, with the one prepared from the path as the
    // model.
    EXPECT_EQ(con_log->qsos, por_ruta->qsos);
    EXPECT_EQ(con_log->ruta_log, por_ruta->ruta_log);
    EXPECT_EQ(con_log->pdf_salida, ruta("s.pdf"));
    EXPECT_TRUE(con_log->huella.has_value());
    EXPECT_EQ(con_log->no_marcable, por_ruta->no_marcable);

    // No folder, then a log without QSOs: the messages the path gives.
    EXPECT_FALSE(pruebas::preparado(cards::preparar_trabajo(log, plantilla, std::nullopt, std::nullopt, true), mensajes));
    EXPECT_EQ(mensajes.unico(), (cards::Mensaje{cards::TipoMensaje::error, "Destino inválido",
                                                "No se ha seleccionado una carpeta de destino."}));
    mensajes.limpiar();
    // The log is emptied in a copy; its file on disk still has four QSOs. The "Sin QSOs" message
    // therefore shows that the records handed over are used and the file is not read again.
    cards::LogLeido vacio = log;
    vacio.qsos.clear();
    EXPECT_FALSE(pruebas::preparado(cards::preparar_trabajo(vacio, plantilla, ruta("s.pdf"), std::nullopt, false),
                                    mensajes));
    EXPECT_EQ(mensajes.unico(), (cards::Mensaje{cards::TipoMensaje::info, "Sin QSOs",
                                                "No se encontraron QSOs en el archivo ADIF."}));

    // A log that cannot be read says why, as the job would.
    std::filesystem::create_directory(tmp / "carpeta.adi");
    // A folder with the name of a log exists, so it is not a missing file, yet it cannot be read
    // as one. This fails whatever rights the user running the tests has.
    const auto roto = cards::leer_log_trabajo(ruta("carpeta.adi"), false);
    ASSERT_TRUE(std::holds_alternative<cards::Mensaje>(roto));
    EXPECT_EQ(std::get<cards::Mensaje>(roto).titulo, "Error");
    EXPECT_TRUE(std::get<cards::Mensaje>(roto).texto.starts_with("No se pudo leer el ADIF.\n\n"));
}

TEST_F(Trabajo, UnreadableLogOrTemplateShowTheReason) {
    std::filesystem::create_directory(tmp / "carpeta.adi");
    EXPECT_FALSE(pruebas::preparado(cards::preparar_trabajo(ruta("carpeta.adi"), archivo_plantilla(), ruta("s.pdf"),
                                         std::nullopt, false), mensajes));
    auto d = mensajes.unico();
    EXPECT_EQ(d.titulo, "Error");
    EXPECT_TRUE(d.texto.starts_with("No se pudo leer el ADIF.\n\n")) << d.texto;
    // The text has to go on after the fixed opening: the reason for the failure follows it.
    EXPECT_GT(d.texto.size(), std::string("No se pudo leer el ADIF.\n\n").size());

    mensajes.limpiar();
    // JSON that breaks off after a key, so the file is there and can be opened but does not parse.
    escribir_archivo(tmp / "rota.json", "{\"campos\": ");
    EXPECT_FALSE(pruebas::preparado(cards::preparar_trabajo(log_adif(), ruta("rota.json"), ruta("s.pdf"),
                                         std::nullopt, false), mensajes));
    d = mensajes.unico();
    EXPECT_EQ(d.tipo, cards::TipoMensaje::error);
    EXPECT_EQ(d.titulo, "Error");
    EXPECT_TRUE(d.texto.starts_with("No se pudo leer la plantilla.\n\n")) << d.texto;
}

TEST_F(Trabajo, LogWithoutQsosStopsBeforeTheTemplateIsRead) {
    // This template would give an "Error" message if it were read. Getting "Sin QSOs" instead
    // shows that the log is judged first.
    escribir_archivo(tmp / "rota.json", "no es json");
    EXPECT_FALSE(pruebas::preparado(cards::preparar_trabajo(log_adif("solo cabecera <EOH>\n"), ruta("rota.json"),
                                         ruta("s.pdf"), std::nullopt, false), mensajes));
    const auto d = mensajes.unico();
    EXPECT_EQ(d.tipo, cards::TipoMensaje::info);
    EXPECT_EQ(d.titulo, "Sin QSOs");
    EXPECT_EQ(d.texto, "No se encontraron QSOs en el archivo ADIF.");
}

TEST_F(Trabajo, SingleDocumentHasOnePagePerGroup) {
    auto trabajo = pruebas::preparado(cards::preparar_trabajo(log_adif(), archivo_plantilla(R"("qso_group_size": 2,)"),
                                           ruta("salida.pdf"), std::nullopt, false), mensajes);
    ASSERT_TRUE(trabajo);
    std::vector<std::pair<std::size_t, std::size_t>> avance;
    cards::OpcionesTrabajo opciones;
    // Keeps each progress report as a pair of cards done and total. The callback refers to the
    // local list, so it must not be used after this test ends.
    opciones.progreso = [&](std::size_t h, std::size_t t) { avance.emplace_back(h, t); };
    EXPECT_TRUE(pruebas::generado(cards::generar(*trabajo, plataforma, opciones), mensajes).completo());
    EXPECT_EQ(mensajes.cuantos(), 0u);
    // No CALL, EA4X, QB3W/P twice: three cards.
    const auto pdf = pruebas::leer_pdf(ruta("salida.pdf"));
    ASSERT_EQ(pdf.paginas.size(), 3u);
    // The last report has to reach the total, or a progress bar would stop short of the end.
    EXPECT_EQ(avance.back(), std::make_pair(std::size_t{3}, std::size_t{3}));
    // One pause for the whole job, not one for each of its three cards.
    ASSERT_EQ(plataforma.pausas.size(), 1u);
    EXPECT_EQ(plataforma.pausas[0], std::chrono::milliseconds(300));
    EXPECT_TRUE(plataforma.abiertos.empty()) << "the worker opens nothing itself";

    // The announcement takes the number of cards from the result it is given, so a result made by
    // hand with three blank cards is enough to check the wording.
    cards::ResultadoTrabajo tres;
    tres.tarjetas.resize(3);
    EXPECT_EQ(cards::salida_trabajo(*trabajo), ruta("salida.pdf"));
    const auto d = cards::anuncio_completado(*trabajo, tres);
    EXPECT_EQ(d.tipo, cards::TipoMensaje::info);
    EXPECT_EQ(d.titulo, "Completado");
    EXPECT_EQ(d.texto, "PDF generado correctamente.\n\n3 tarjetas en " + ruta("salida.pdf") + ".");
}

TEST_F(Trabajo, PerCardModeNamesFilesAfterTheCallSign) {
    std::filesystem::create_directory(tmp / "salida");
    auto trabajo = pruebas::preparado(cards::preparar_trabajo(log_adif(), archivo_plantilla(), std::nullopt, ruta("salida"),
                                           true), mensajes);
    ASSERT_TRUE(trabajo);
    EXPECT_TRUE(pruebas::generado(cards::generar(*trabajo, plataforma), mensajes).completo());
    std::vector<std::string> nombres;
    for (const auto& e : std::filesystem::directory_iterator(tmp / "salida"))
        nombres.push_back(cards::ruta_a_utf8(e.path().filename()));
    // A folder is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(nombres.begin(), nombres.end());
    // With one QSO per card the two contacts of QB3W/P, written in different cases in the log,
    // give two files that share a stem.
    EXPECT_EQ(nombres, (std::vector<std::string>{"EA4X.pdf", "QB3W_P.pdf", "QB3W_P_2.pdf",
                                                 "SIN_CALL.pdf"}));
    EXPECT_EQ(pruebas::leer_pdf(tmp / "salida" / "QB3W_P_2.pdf").paginas.size(), 1u);
}

TEST_F(Trabajo, AFailedCardDoesNotStopTheOthers) {
    // A folder bearing the card's name stands in the way, so writing that file fails while its
    // neighbours can still be made.
    std::filesystem::create_directories(tmp / "salida" / "QB3W_P.pdf");  // cannot be replaced
    auto trabajo = pruebas::preparado(cards::preparar_trabajo(log_adif(), archivo_plantilla(), std::nullopt, ruta("salida"),
                                           true), mensajes);
    ASSERT_TRUE(trabajo);
    const auto r = pruebas::generado(cards::generar(*trabajo, plataforma), mensajes);
    EXPECT_FALSE(r.completo());
    EXPECT_EQ(mensajes.unico().titulo, "Error PDF");
    ASSERT_EQ(r.tarjetas.size(), 4u);
    EXPECT_EQ(r.fallidas(), 1u);
    // The cards without a call sign and for EA4X come first, so QB3W/P's first card is at index 2.
    EXPECT_EQ(r.tarjetas[2].archivo, ruta("salida/QB3W_P.pdf"));
    EXPECT_EQ(r.tarjetas[2].error, mensajes.unico().texto);
    // The failed card keeps its name taken: the next card of the same call sign is still number 2
    // and does not move up.
    EXPECT_TRUE(std::filesystem::is_regular_file(tmp / "salida" / "QB3W_P_2.pdf"));
    EXPECT_TRUE(std::filesystem::is_regular_file(tmp / "salida" / "SIN_CALL.pdf"));
}

// A group size below one prints no card: "Sin QSOs" with the reason, and
// nothing written, neither a folder's files nor a document without pages.
TEST_F(Trabajo, GroupSizeBelowOneIsSinQsosAndWritesNothing) {
    std::filesystem::create_directory(tmp / "salida");
    auto por_qsl = pruebas::preparado(cards::preparar_trabajo(log_adif(), archivo_plantilla(R"("qso_group_size": 0,)"),
                                           std::nullopt, ruta("salida"), true), mensajes);
    // The size is refused while the job is being prepared, so there is no job to run.
    EXPECT_FALSE(por_qsl);
    EXPECT_EQ(mensajes.unico().titulo, "Sin QSOs");
    EXPECT_EQ(mensajes.unico().texto, "La plantilla tiene qso_group_size 0: ninguna QSO cabe en una tarjeta.");
    EXPECT_TRUE(std::filesystem::is_empty(tmp / "salida"));

    mensajes.limpiar();
    // The old file begins like a PDF, so the rule against replacing other kinds of file would not
    // protect it. If it survives, it is because nothing was written.
    escribir_archivo(tmp / "viejo.pdf", "%PDF-1.4 anterior");
    auto unico = pruebas::preparado(cards::preparar_trabajo(log_adif(), archivo_plantilla(R"("qso_group_size": -1,)"),
                                         ruta("viejo.pdf"), std::nullopt, false), mensajes);
    EXPECT_FALSE(unico);
    EXPECT_EQ(mensajes.unico().texto, "La plantilla tiene qso_group_size -1: ninguna QSO cabe en una tarjeta.");

    // The worker refuses it too, for a template changed after the checks.
    mensajes.limpiar();
    unico = pruebas::preparado(cards::preparar_trabajo(log_adif(), archivo_plantilla(), ruta("viejo.pdf"), std::nullopt, false), mensajes);
    ASSERT_TRUE(unico);
    // The job carries its own copy of the template, so changing it here leaves the earlier checks
    // passed and puts the worker's own check to the test.
    unico->plantilla["qso_group_size"] = 0;
    const auto r = pruebas::generado(cards::generar(*unico, plataforma), mensajes);
    EXPECT_FALSE(r.completo());
    EXPECT_TRUE(r.tarjetas.empty());
    EXPECT_EQ(mensajes.unico().titulo, "Sin QSOs");
    EXPECT_EQ(pruebas::leer_archivo(tmp / "viejo.pdf"), "%PDF-1.4 anterior");
}

// No card goes over a file the job reads or over a file that is not a PDF:
// that card fails with its reason and the file stays as it was; the other
// cards are written.
TEST_F(Trabajo, CardsNeverReplaceAnInputOrAFileThatIsNotAPdf) {
    std::filesystem::create_directory(tmp / "salida");
    const std::string log = cards::ruta_a_utf8(tmp / "salida" / "EA4X.pdf");  // a log with a card's name
    // The log is copied under the name that EA4X's card will want, so the card would overwrite the
    // very file the job reads. The original log.adi stays as the text to compare with.
    escribir_archivo(log, pruebas::leer_archivo(log_adif()));
    escribir_archivo(tmp / "salida" / "SIN_CALL.pdf", "notas que no son un PDF");
    auto trabajo = pruebas::preparado(cards::preparar_trabajo(log, archivo_plantilla(), std::nullopt, ruta("salida"), true), mensajes);
    ASSERT_TRUE(trabajo);
    const auto r = pruebas::generado(cards::generar(*trabajo, plataforma), mensajes);
    ASSERT_EQ(r.tarjetas.size(), 4u);
    EXPECT_EQ(r.fallidas(), 2u);
    // Finds a card's error by its file name. The answer for a card that is not in the result
    // differs from the empty text of a card that went well, so a missing card cannot pass for a
    // success.
    const auto error_de = [&](const std::string& nombre) {
        for (const auto& t : r.tarjetas)
            if (t.archivo == ruta("salida/" + nombre)) return t.error;
        return std::string("(sin tarjeta)");
    };
    EXPECT_EQ(error_de("EA4X.pdf"), "La salida no puede ser el log ni la plantilla: " + log + ".");
    EXPECT_EQ(error_de("SIN_CALL.pdf"),
              "No se reemplaza '" + ruta("salida/SIN_CALL.pdf") + "': ya existe y no es un PDF.");
    EXPECT_EQ(error_de("QB3W_P.pdf"), "");
    EXPECT_EQ(mensajes.mostrados().front().titulo, "Destino inválido");
    // Both the log and the notes are compared in full, since a refusal that came after opening the
    // file for writing would already have emptied it.
    EXPECT_EQ(pruebas::leer_archivo(log), pruebas::leer_archivo(tmp / "log.adi"));
    EXPECT_EQ(pruebas::leer_archivo(tmp / "salida" / "SIN_CALL.pdf"), "notas que no son un PDF");

    // One document: the same check, before anything is drawn.
    mensajes.limpiar();
    escribir_archivo(tmp / "notas.txt", "texto");
    auto unico = pruebas::preparado(cards::preparar_trabajo(log_adif(), archivo_plantilla(), ruta("notas.txt"), std::nullopt, false), mensajes);
    ASSERT_TRUE(unico);
    // Preparing the job accepts this destination. The check comes when the job runs, which is
    // where the message is given.
    EXPECT_FALSE(pruebas::generado(cards::generar(*unico, plataforma), mensajes).completo());
    EXPECT_EQ(mensajes.unico().texto, "No se reemplaza '" + ruta("notas.txt") + "': ya existe y no es un PDF.");
    EXPECT_EQ(pruebas::leer_archivo(tmp / "notas.txt"), "texto");
}

TEST_F(Trabajo, UnusableGroupSizeFailsTheWorkerWithoutDialogs) {
    auto trabajo = pruebas::preparado(cards::preparar_trabajo(log_adif(), archivo_plantilla(R"("qso_group_size": "2.5",)"),
                                           ruta("s.pdf"), std::nullopt, false), mensajes);
    ASSERT_TRUE(trabajo);
    // A size that is no whole number passes the preparation, unlike a size of 0, and comes out of
    // the worker as an exception. Callers of generar have to be ready for it, because no message
    // is left to show.
    EXPECT_THROW(pruebas::generado(cards::generar(*trabajo, plataforma), mensajes), cards::ErrorPlantilla);
    EXPECT_EQ(mensajes.cuantos(), 0u);
    EXPECT_FALSE(std::filesystem::exists(tmp / "s.pdf"));
}

// A fault of the template itself is found before the first card: one
// dialog, no file, however many cards there would have been.
TEST_F(Trabajo, TemplateFailureIsOneDialogAndNoCard) {
    // The first template lacks 'campos', and the next names a font that the PDF cannot use. Both
    // faults concern every card alike, so they can be found before the first one.
    const std::string sin_campos = R"({"tamaño_mm": [100, 50]})";
    const std::string segoe =
        R"({"tamaño_mm": [100, 50], "campos": {"CALL": {"x_mm": 10, "y_mm": 20, "font": "Segoe UI"}}})";
    struct Caso {
        const char* nombre;
        // The text of the template, not a path; it is written to p.json for each row.
        std::string archivo_plantilla;
        bool modo_qsl;
        const char* titulo;
        const char* nombrado;  // what the message names
    };
    const Caso casos[] = {
        {"sin_campos_por_tarjeta", sin_campos, true, "Error PDF", "campos"},
        {"fuente_rechazada_por_tarjeta", segoe, true, "Error PDF", "Segoe UI"},
        {"fuente_rechazada_un_documento", segoe, false, "Error PDF", "Segoe UI"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        mensajes.limpiar();
        // Emptied for each row, so that the check at the end sees what this job wrote and nothing
        // left by an earlier one.
        std::filesystem::remove_all(tmp / "salida");
        std::filesystem::create_directory(tmp / "salida");
        escribir_archivo(tmp / "p.json", c.archivo_plantilla);
        // The document is given only in single document mode. It lies in the same folder as the
        // separate cards would, so one look at the folder covers both modes.
        auto trabajo = pruebas::preparado(cards::preparar_trabajo(log_adif(), ruta("p.json"),
                                               c.modo_qsl ? std::nullopt : std::optional(ruta("salida/t.pdf")),
                                               ruta("salida"), c.modo_qsl), mensajes);
        ASSERT_TRUE(trabajo);
        const auto r = pruebas::generado(cards::generar(*trabajo, plataforma), mensajes);
        EXPECT_FALSE(r.completo());
        EXPECT_FALSE(r.error_plantilla.empty());
        // No card is counted as failed, since none was begun. The reason is in error_plantilla,
        // and the one dialog shows the same text.
        EXPECT_TRUE(r.tarjetas.empty());
        const auto d = mensajes.unico();
        EXPECT_EQ(d.titulo, c.titulo);
        EXPECT_EQ(d.texto, r.error_plantilla);
        EXPECT_NE(d.texto.find(c.nombrado), std::string::npos) << d.texto;
        EXPECT_TRUE(std::filesystem::is_empty(tmp / "salida"));
    }
}

// Which QSOs went on which card, and where each card went.
TEST_F(Trabajo, ResultTellsEachCardsFileAndQsos) {
    using Esperada = std::tuple<std::string, std::size_t, std::vector<std::size_t>>;
    // Turns a result into file name, page and log positions for each card, and checks on the way
    // that each was saved. Folders are left out of the name because they change from run to run.
    const auto tarjetas = [](const cards::ResultadoTrabajo& r) {
        std::vector<Esperada> v;
        for (std::size_t k = 0; k < r.tarjetas.size(); ++k) {
            const auto q = r.qsos_de(k);
            v.emplace_back(std::filesystem::path(r.tarjetas[k].archivo).filename().string(),
                           r.tarjetas[k].pagina, std::vector<std::size_t>(q.begin(), q.end()));
            EXPECT_TRUE(r.tarjetas[k].guardada());
        }
        return v;
    };
    // Log order: QB3W/P, EA4X, qb3w/p, no call. Cards by call sign.
    auto unico = pruebas::preparado(cards::preparar_trabajo(log_adif(), archivo_plantilla(R"("qso_group_size": 2,)"), ruta("t.pdf"),
                                         std::nullopt, false), mensajes);
    ASSERT_TRUE(unico);
    const auto r = pruebas::generado(cards::generar(*unico, plataforma), mensajes);
    EXPECT_TRUE(r.completo());
    // In one document the page number grows with each card. The last card holds positions 0 and 2,
    // the two contacts with QB3W/P, which the log has apart with EA4X between them.
    EXPECT_EQ(tarjetas(r), (std::vector<Esperada>{{"t.pdf", 1, {3}}, {"t.pdf", 2, {1}}, {"t.pdf", 3, {0, 2}}}));

    std::filesystem::create_directory(tmp / "salida");
    auto por_qsl = pruebas::preparado(cards::preparar_trabajo(log_adif(), archivo_plantilla(), std::nullopt, ruta("salida"), true), mensajes);
    ASSERT_TRUE(por_qsl);
    // With a file for each card the page is 1 throughout and the file name changes instead. The
    // two contacts with QB3W/P now go on cards of their own, in log order.
    EXPECT_EQ(tarjetas(pruebas::generado(cards::generar(*por_qsl, plataforma), mensajes)),
              (std::vector<Esperada>{{"SIN_CALL.pdf", 1, {3}},
                                     {"EA4X.pdf", 1, {1}},
                                     {"QB3W_P.pdf", 1, {0}},
                                     {"QB3W_P_2.pdf", 1, {2}}}));
    EXPECT_EQ(mensajes.cuantos(), 0u);
}

// A folder that cannot be written, even by root: its parent is a file. Every
// card fails; the first failure has its dialog and one summary follows.
TEST_F(Trabajo, CardsThatCannotBeSavedAreSummedUpInOneDialog) {
    escribir_archivo(tmp / "archivo", "x");
    // Makes n records with the call signs EA0AA, EA1AA and so on. The length written in the tag is
    // 5, so n must not go past 10, where the number would take two digits.
    const auto registros = [](int n) {
        std::string log;
        for (int k = 0; k < n; ++k) log += "<CALL:5>EA" + std::to_string(k) + "AA<EOR>\n";
        return log;
    };
    // One failure is told by its own dialog and needs no summary. Up to five files are named; with
    // eight, five are named and the other three are counted in "y 3 más.".
    const struct {
        int qsos;
        std::string resumen;  // empty: no summary
    } casos[] = {
        {1, ""},
        {2, "No se pudieron guardar 2 tarjetas:\nEA0AA.pdf\nEA1AA.pdf"},
        {5, "No se pudieron guardar 5 tarjetas:\nEA0AA.pdf\nEA1AA.pdf\nEA2AA.pdf\nEA3AA.pdf\nEA4AA.pdf"},
        {8, "No se pudieron guardar 8 tarjetas:\nEA0AA.pdf\nEA1AA.pdf\nEA2AA.pdf\nEA3AA.pdf\nEA4AA.pdf\n"
            "y 3 más."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.qsos);
        mensajes.limpiar();
        auto trabajo = pruebas::preparado(cards::preparar_trabajo(log_adif(registros(c.qsos)), archivo_plantilla(), std::nullopt,
                                               ruta("archivo/tarjetas"), true), mensajes);
        ASSERT_TRUE(trabajo);
        const auto r = pruebas::generado(cards::generar(*trabajo, plataforma), mensajes);
        EXPECT_FALSE(r.completo());
        // Every card is still tried and recorded, though the first failure already shows that the
        // folder cannot be used.
        ASSERT_EQ(r.tarjetas.size(), static_cast<std::size_t>(c.qsos));
        EXPECT_EQ(r.fallidas(), r.tarjetas.size());
        for (const auto& t : r.tarjetas) EXPECT_FALSE(t.error.empty()) << t.archivo;
        const auto d = mensajes.mostrados();
        ASSERT_EQ(d.size(), c.resumen.empty() ? 1u : 2u);
        EXPECT_EQ(d[0].titulo, "Error PDF");
        // The first dialog carries the error of the first card, and the others are told only by
        // name in the summary. Eight failures therefore mean two dialogs, not eight.
        EXPECT_EQ(d[0].texto, r.tarjetas[0].error);
        if (!c.resumen.empty()) {
            EXPECT_EQ(d[1].tipo, cards::TipoMensaje::error);
            EXPECT_EQ(d[1].titulo, "Tarjetas no guardadas");
            EXPECT_EQ(d[1].texto, c.resumen);
        }
    }
}

// A background set but not there: the job succeeds and says so once. A
// relative path is looked up beside the template first.
TEST_F(Trabajo, BackgroundNotFoundIsToldInTheCompletionMessage) {
    std::filesystem::create_directories(tmp / "plantillas");
    escribir_archivo(tmp / "plantillas" / "fondo.jpg", "x");
    const std::string abs_fondo = (tmp / "plantillas" / "fondo.jpg").generic_string();
    // A file counts as found whatever it holds: fondo.jpg has a single letter in it. A folder of
    // the right name does not count, and an empty background is not reported as missing.
    const struct {
        std::string fondo;
        bool encontrado;
    } casos[] = {
        {"fondo.jpg", true},  // beside the template, not in the current folder
        {abs_fondo, true},
        {"falta.jpg", false},
        {"plantillas", false},  // a folder, not an image
        {"", true},             // no background at all
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fondo);
        // The check needs nothing from the template but its background, so no size or fields are
        // given.
        const cards::Plantilla plantilla = {{"fondo", c.fondo}};
        EXPECT_EQ(cards::fondo_no_encontrado(plantilla, cards::ruta_desde_utf8(ruta("plantillas/p.json"))).value_or(""),
                  c.encontrado ? "" : c.fondo);
    }

    std::filesystem::create_directory(tmp / "salida");
    auto trabajo = pruebas::preparado(cards::preparar_trabajo(log_adif(), archivo_plantilla(R"("fondo": "examples/no_esta.jpg",)"),
                                           std::nullopt, ruta("salida"), true), mensajes);
    ASSERT_TRUE(trabajo);
    const auto r = pruebas::generado(cards::generar(*trabajo, plataforma), mensajes);
    // A missing background is no failure: the cards are complete, no dialog is shown during the
    // job, and the result carries the path as the template wrote it for the final announcement.
    EXPECT_TRUE(r.completo());
    EXPECT_EQ(r.fondo_no_encontrado, "examples/no_esta.jpg");
    EXPECT_EQ(mensajes.cuantos(), 0u);
    EXPECT_EQ(cards::salida_trabajo(*trabajo), ruta("salida"));
    EXPECT_EQ(cards::anuncio_completado(*trabajo, r).texto,
              "PDF generado correctamente.\n\n4 tarjetas, un PDF por tarjeta, en " + ruta("salida") +
                  ".\n\nNo se encontró o no se pudo leer el fondo de la plantilla, "
                  "\"examples/no_esta.jpg\": las tarjetas no lo llevan.");
}

// A cancel asked while the second card is drawn stops the job after it: the
// cards made stay, as files of their own or as the pages of the one
// document, and the result holds them alone.
TEST_F(Trabajo, CancelStopsAfterTheCurrentCardAndKeepsWhatWasMade) {
    std::filesystem::create_directory(tmp / "salida");
    // The job is given both a document and a folder, and the mode alone decides which is used, so
    // the same call serves both rounds.
    for (const bool modo_qsl : {false, true}) {
        SCOPED_TRACE(modo_qsl ? "por QSL" : "un documento");
        auto trabajo = pruebas::preparado(cards::preparar_trabajo(log_adif(), archivo_plantilla(), ruta("t.pdf"), ruta("salida"), modo_qsl), mensajes);
        ASSERT_TRUE(trabajo);
        // Set from the progress callback and read by the job through a pointer. It has to outlive
        // the call to generar, and a new one for each round starts unset.
        std::atomic<bool> cancelar{false};
        std::size_t ultima_avisada = 0;
        cards::OpcionesTrabajo opciones;
        opciones.cancelar = &cancelar;
        opciones.progreso = [&](std::size_t hechas, std::size_t) {
            ultima_avisada = hechas;
            // The request arrives with the report of the second card. If the job went on, the last
            // report noted would be 3 or 4 instead of 2.
            if (hechas == 2) cancelar = true;
        };
        const auto r = pruebas::generado(cards::generar(*trabajo, plataforma, opciones), mensajes);
        EXPECT_TRUE(r.cancelado);
        EXPECT_FALSE(r.completo());
        EXPECT_EQ(ultima_avisada, 2u);
        ASSERT_EQ(r.tarjetas.size(), 2u);
        // Four cards were planned and two were made; the other two count as not done, which is
        // kept apart from failed.
        EXPECT_EQ(r.sin_hacer, 2u);
        EXPECT_EQ(r.fallidas(), 0u);
        // Sorted by call: no call, EA4X, then QB3W/P twice.
        EXPECT_EQ(r.indices, (std::vector<std::size_t>{3, 1}));
        if (modo_qsl) {
            std::vector<std::string> nombres;
            for (const auto& e : std::filesystem::directory_iterator(tmp / "salida"))
                nombres.push_back(cards::ruta_a_utf8(e.path().filename()));
            std::sort(nombres.begin(), nombres.end());
            EXPECT_EQ(nombres, (std::vector<std::string>{"EA4X.pdf", "SIN_CALL.pdf"}));
            EXPECT_EQ(pruebas::leer_pdf(tmp / "salida" / "EA4X.pdf").paginas.size(), 1u);
        } else {
            const auto pdf = pruebas::leer_pdf(ruta("t.pdf"));
            // The document has to be closed properly after the cancel: it can be read and holds
            // two pages, not four.
            ASSERT_EQ(pdf.paginas.size(), 2u);
            EXPECT_NE(pdf.paginas[1].texto_en_orden.find("EA4X"), std::string::npos);
        }
        EXPECT_EQ(mensajes.cuantos(), 0u);
        const auto d = cards::anuncio_cancelado(*trabajo, r);
        EXPECT_EQ(d.tipo, cards::TipoMensaje::info);
        EXPECT_EQ(d.titulo, "Cancelado");
        EXPECT_EQ(d.texto, modo_qsl ? "Generación cancelada: se guardaron 2 de 4 tarjetas, un PDF por tarjeta, en " +
                                          ruta("salida") + "."
                                    : "Generación cancelada: se guardaron 2 de 4 tarjetas en " + ruta("t.pdf") + ".");
        mensajes.limpiar();
    }
    EXPECT_TRUE(plataforma.abiertos.empty());

    // A cancel that comes with the last card leaves nothing out.
    auto trabajo = pruebas::preparado(cards::preparar_trabajo(log_adif(), archivo_plantilla(), ruta("t.pdf"), std::nullopt, false), mensajes);
    ASSERT_TRUE(trabajo);
    std::atomic<bool> cancelar{false};
    cards::OpcionesTrabajo opciones;
    opciones.cancelar = &cancelar;
    // The flag is set when the last card is reported, so nothing remains to be skipped and the job
    // counts as complete, not cancelled.
    opciones.progreso = [&](std::size_t hechas, std::size_t total) { cancelar = hechas == total; };
    const auto r = pruebas::generado(cards::generar(*trabajo, plataforma, opciones), mensajes);
    EXPECT_TRUE(r.completo());
    EXPECT_EQ(r.tarjetas.size(), 4u);
}

}  // namespace

// After a job on sheets the next one starts on the first label left free:
// counted from the start, and only the cards made when the job is cancelled.
TEST_F(Trabajo, NextFreeLabelCountsTheCardsMade) {
    struct Caso {
        const char* nombre;
        std::size_t cancelar_tras;  // 0: the job runs to its end
        int esperada;
    };
    // Four cards from place 2 of a sheet of four 140 × 90 cards.
    const Caso casos[] = {
        {"completo, pasa a la segunda hoja", 0, 2},
        {"cancelado tras dos tarjetas", 2, 4},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto trabajo = pruebas::preparado(
            cards::preparar_trabajo(log_adif(), archivo_plantilla(), ruta("t.pdf"), ruta("salida"), false), mensajes);
        ASSERT_TRUE(trabajo);
        cards::ImpresionResuelta hoja;
        hoja.hoja.papel = cards::leer_papel("A4");
        hoja.hoja.empezar_en = 2;
        // The sheet is added to a job already prepared, since the preparation here is given none.
        // From then on the cards are placed on sheets instead of having a page each.
        trabajo->hoja = hoja;
        // Guards the numbers in the table, which hold only for four places. A4 takes four cards of
        // this size when they are turned, two by two: 180 × 280 mm on 210 × 297 mm.
        ASSERT_EQ(cards::disponer_tarjetas(hoja, trabajo->plantilla).por_hoja(), 4);
        std::atomic<bool> cancelar{false};
        cards::OpcionesTrabajo opciones;
        opciones.cancelar = &cancelar;
        opciones.progreso = [&](std::size_t hechas, std::size_t) {
            if (c.cancelar_tras != 0 && hechas == c.cancelar_tras) cancelar = true;
        };
        // Removes the document of the row before, so that each job starts without an earlier file
        // at its destination. Removing a file that is not there is no error.
        std::filesystem::remove(tmp / "t.pdf");
        const auto r = pruebas::generado(cards::generar(*trabajo, plataforma, opciones), mensajes);
        EXPECT_EQ(r.cancelado, c.cancelar_tras != 0);
        EXPECT_EQ(cards::proxima_etiqueta_trabajo(*trabajo, r), c.esperada);
    }
}
