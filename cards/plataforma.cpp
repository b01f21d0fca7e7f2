/*
 * Wraps the operating system services the program needs: opening files with their default
 * application, error causes, memory hints, system identity, command line, console encoding and
 * standard folders. Each function picks its Windows or other branch at compile time, and paths and
 * text cross the interface as UTF-8 or as std::filesystem::path. Windows error numbers pass
 * through desde_windows, so callers can compare causes with std::errc on either side. Several
 * functions answer a failure with a fallback value instead of throwing.
 */
#include "plataforma.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <thread>

#include <QDir>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QSysInfo>

#include "rutas.h"
#include "rutas_qt.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace cards {

namespace {

#ifdef _WIN32
void abrir_con_shell(const std::string& ruta) {
    // Goes from UTF-8 through a path to UTF-16, the form ShellExecuteW takes, so accented names do
    // not depend on the active code page.
    const std::wstring w = ruta_desde_utf8(ruta).wstring();
    ShellExecuteW(nullptr, L"open", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
#else
QString lanzador() {
#ifdef __APPLE__
    return QStringLiteral("open");
#else
    return QStringLiteral("xdg-open");
#endif
}
#endif

// Windows' own codes for the causes that have a wording, as portable causes.
#ifdef _WIN32
std::error_code desde_windows(unsigned long codigo) {
    // Several Windows codes fold into one cause: a sharing violation, a lock violation and a
    // mapped file all become device_or_resource_busy.
    switch (codigo) {
        case ERROR_SUCCESS: return {};
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH: return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_ACCESS_DENIED: return std::make_error_code(std::errc::permission_denied);
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE: return std::make_error_code(std::errc::device_or_resource_busy);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return std::make_error_code(std::errc::no_space_on_device);
        case ERROR_WRITE_PROTECT: return std::make_error_code(std::errc::read_only_file_system);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return std::make_error_code(std::errc::file_exists);
        case ERROR_FILENAME_EXCED_RANGE: return std::make_error_code(std::errc::filename_too_long);
        case ERROR_INVALID_NAME: return std::make_error_code(std::errc::invalid_argument);
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return std::make_error_code(std::errc::not_enough_memory);
        case ERROR_NOT_SAME_DEVICE: return std::make_error_code(std::errc::cross_device_link);
        case ERROR_TOO_MANY_OPEN_FILES: return std::make_error_code(std::errc::too_many_files_open);
        // A code without a portable cause keeps its number and category, so its system message
        // stays available.
        default: return {static_cast<int>(codigo), std::system_category()};
    }
}
#endif

}  // namespace

std::error_code causa_portable(const std::error_code& ec) {
#ifdef _WIN32
    // Only system-category codes are translated. A generic-category code holds an errno value,
    // whose number means something else in Windows: 5 is EIO there but ERROR_ACCESS_DENIED here.
    if (ec && ec.category() == std::system_category()) return desde_windows(static_cast<unsigned long>(ec.value()));
#endif
    return ec;
}

// Call it straight after the failing operation, since later calls may overwrite the saved error.
// On Windows errno is consulted only when GetLastError reports nothing.
std::error_code ultimo_error_sistema() {
#ifdef _WIN32
    if (const unsigned long codigo = GetLastError(); codigo != ERROR_SUCCESS) return desde_windows(codigo);
#endif
    const int e = errno;
    return e ? std::error_code(e, std::generic_category()) : std::error_code();
}

void PlataformaSistema::abrir_salida(const std::string& ruta) {
#ifdef _WIN32
    abrir_con_shell(ruta);
#else
    // An argument list and no shell: the path is never interpreted.
    QProcess::startDetached(lanzador(), QStringList{ruta_qt(ruta_desde_utf8(ruta))});
#endif
}

void PlataformaSistema::abrir_vista_previa(const std::string& ruta) {
#ifdef _WIN32
    abrir_con_shell(ruta);
#else
    // Unlike startDetached in abrir_salida, execute blocks until the launcher process ends.
    QProcess::execute(lanzador(), QStringList{ruta_qt(ruta_desde_utf8(ruta))});
#endif
}

void soltar_paginas_leidas(const void* inicio, std::size_t bytes) {
#ifdef _WIN32
    SYSTEM_INFO sistema;
    GetSystemInfo(&sistema);
    const std::uintptr_t pagina = sistema.dwPageSize;
#else
    const auto pagina = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
#endif
    // Rounds the start up and the end down, so only pages lying wholly inside the range are
    // released and neighbouring data is left alone. With 4096-byte pages, 10000 bytes from address
    // 5000 give 8192 to 12288, a single page.
    const auto desde = (reinterpret_cast<std::uintptr_t>(inicio) + pagina - 1) / pagina * pagina;
    const auto hasta = (reinterpret_cast<std::uintptr_t>(inicio) + bytes) / pagina * pagina;
    // A range that holds no whole page ends here; going on could make the unsigned hasta - desde
    // wrap round to a huge length.
    if (hasta <= desde) return;
#ifdef _WIN32
    // Unlocking pages that were never locked takes them out of the working set.
    VirtualUnlock(reinterpret_cast<void*>(desde), hasta - desde);
#else
    // On Linux, the next access to a dropped page of a file mapping reads the file again, but
    // private anonymous memory would come back as zeros. The range must therefore hold data that
    // can be read anew.
    madvise(reinterpret_cast<void*>(desde), hasta - desde, MADV_DONTNEED);
#endif
}

void preferir_paginas_grandes(void* inicio, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    // Only a hint, so the result is ignored; where MADV_HUGEPAGE is not defined the function does
    // nothing.
    madvise(inicio, bytes, MADV_HUGEPAGE);
#else
    (void)inicio;
    (void)bytes;
#endif
}

void PlataformaSistema::pausa(std::chrono::milliseconds duracion) {
    std::this_thread::sleep_for(duracion);
}

std::string PlataformaSistema::nombre_sistema() {
#ifdef _WIN32
    return "Windows";
#elif defined(__APPLE__)
    return "Darwin";
#else
    const QString k = QSysInfo::kernelType();
    // Qt gives the kernel name in lower case, so Linux is respelled to match the capitalised names
    // of the other branches; other kernels keep Qt's spelling.
    if (k == QLatin1String("linux")) return "Linux";
    return k.toStdString();
#endif
}

std::string PlataformaSistema::version_sistema() {
#ifdef _WIN32
    // Qt reads the real version from the kernel, so Windows 11 reads as 11
    // whatever the executable's manifest says.
    return QSysInfo::productVersion().toStdString();
#else
    return QSysInfo::kernelVersion().toStdString();
#endif
}

int PlataformaSistema::version_principal_sistema() {
    return QOperatingSystemVersion::current().majorVersion();
}

std::string PlataformaSistema::carpeta_trabajo() {
    std::error_code ec;
    // The error_code overload does not throw for a system failure, such as a working folder that
    // has been deleted; the caller then gets ".".
    const auto actual = std::filesystem::current_path(ec);
    return ec ? std::string(".") : ruta_a_utf8(actual);
}

std::vector<std::string> argumentos_utf8(int argc, char** argv) {
#ifdef _WIN32
    int n = 0;
    // On Windows argv arrives in the active code page and may have lost characters, so the command
    // line is read again as UTF-16. argc and argv serve only if this split fails.
    if (LPWSTR* anchos = CommandLineToArgvW(GetCommandLineW(), &n)) {
        std::vector<std::string> args;
        for (int i = 0; i < n; ++i) args.push_back(ruta_a_utf8(std::filesystem::path(anchos[i])));
        // CommandLineToArgvW returns one block for the array and its strings, so a single
        // LocalFree releases it, after the texts have been copied.
        LocalFree(anchos);
        return args;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path carpeta_programa() {
#ifdef _WIN32
    std::wstring ruta(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, ruta.data(), static_cast<DWORD>(ruta.size()));
        if (n == 0) return {};
        // A result equal to the buffer size means the path was cut, so the buffer doubles, from
        // 260 to 520 and so on, until the result is smaller. The resize then drops the unused
        // zeros.
        if (n < ruta.size()) {
            ruta.resize(n);
            return std::filesystem::path(ruta).parent_path();
        }
        ruta.resize(ruta.size() * 2);
    }
#else
    std::error_code ec;
    // This link exists on Linux; where it cannot be read, the result is an empty path.
    const auto ejecutable = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : ejecutable.parent_path();
#endif
}

#ifdef _WIN32
// The member initialiser runs before the body, so the old code page is saved before UTF-8 replaces
// it.
ConsolaUtf8::ConsolaUtf8() : pagina_anterior_(GetConsoleOutputCP()) { SetConsoleOutputCP(CP_UTF8); }
ConsolaUtf8::~ConsolaUtf8() {
    // Zero means that no code page could be read at the start, for example without a console, so
    // there is nothing to restore.
    if (pagina_anterior_ != 0) SetConsoleOutputCP(pagina_anterior_);
}
#else
ConsolaUtf8::ConsolaUtf8() = default;
ConsolaUtf8::~ConsolaUtf8() = default;
#endif

std::string PlataformaSistema::carpeta_temporal() {
    // Qt writes paths with forward slashes; toNativeSeparators turns them into backslashes on
    // Windows.
    return ruta_a_utf8(ruta_desde_qt(QDir::toNativeSeparators(QDir::tempPath())));
}

std::string PlataformaSistema::carpeta_documentos() {
    // Qt returns an empty text when it cannot determine the documents folder, and the caller then
    // receives an empty string.
    const QByteArray d =
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).toUtf8();
    return std::string(d.constData(), static_cast<std::size_t>(d.size()));
}

}  // namespace cards
