/*
 * Gathers the system calls that differ between Windows and POSIX behind functions with one
 * behaviour. File failures come back as std::error_code with portable causes: Windows codes go
 * through desde_windows and the rest are errno values, read before another call can overwrite
 * them. For replacing files, datos_archivo describes the old one, igualar_permisos gives its
 * permissions to a new one, and two renames put it in place, with or without overwriting.
 * LogAbierto keeps one handle from abrir to cerrar, and its reading methods work on that handle,
 * not on the path. An interruption reaches its cleanup through one atomic function pointer.
 */
#include "sistema/plataforma.h"

#include <algorithm>
#include <atomic>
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

#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cards {

namespace {

#ifdef _WIN32
void abrir_con_shell(const std::string& ruta) {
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
    switch (codigo) {
        case ERROR_SUCCESS: return {};
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH: return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_ACCESS_DENIED: return std::make_error_code(std::errc::permission_denied);
        // The three ways another program can hold a file become one cause, which
        // texto_error_sistema words as in use.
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
        // A code not listed keeps its number and the system category, so it can still be shown to
        // the user.
        default: return {static_cast<int>(codigo), std::system_category()};
    }
}
#endif

}  // namespace

std::error_code causa_portable(const std::error_code& ec) {
#ifdef _WIN32
    // Only the system category holds Windows codes. Generic codes are errno values and must not be
    // translated: 5 is an I/O error there but access denied in Windows.
    if (ec && ec.category() == std::system_category()) return desde_windows(static_cast<unsigned long>(ec.value()));
#endif
    return ec;
}

std::error_code ultimo_error_sistema() {
#ifdef _WIN32
    // Windows' own code is more exact than errno, so it wins when there is one. Both are
    // overwritten by later calls, so this has to run right after the failure.
    if (const unsigned long codigo = GetLastError(); codigo != ERROR_SUCCESS) return desde_windows(codigo);
#endif
    const int e = errno;
    // With errno at zero the result is an empty code, which texto_error_archivo takes as no cause
    // known.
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
    // Waits for the launcher to exit, where abrir_salida leaves it running on its own.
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
    // The start is rounded up and the end down, so only pages wholly inside the range go and
    // neighbouring data keeps its own. With 4096-byte pages, 10000 bytes at address 5000 give 8192
    // to 12288: one page.
    const auto desde = (reinterpret_cast<std::uintptr_t>(inicio) + pagina - 1) / pagina * pagina;
    const auto hasta = (reinterpret_cast<std::uintptr_t>(inicio) + bytes) / pagina * pagina;
    // A range that covers no whole page ends up with its end at or before its start: 100 bytes at
    // 5000 give 8192 and 4096. The unsigned subtraction below would then wrap to a huge size.
    if (hasta <= desde) return;
#ifdef _WIN32
    // Unlocking pages that were never locked takes them out of the working set.
    VirtualUnlock(reinterpret_cast<void*>(desde), hasta - desde);
#else
    // On Linux, pages mapped from a file are read again at the next access, but private anonymous
    // memory would come back as zeros, so the range must be one whose content can be fetched
    // again.
    madvise(reinterpret_cast<void*>(desde), hasta - desde, MADV_DONTNEED);
#endif
}

void preferir_paginas_grandes(void* inicio, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    // Only a hint: if the kernel refuses it, as for a start not aligned to a page, the memory
    // keeps its ordinary pages and works the same.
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
    // Qt gives the kernel's name in lower case; other systems keep Qt's word as it is.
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
    const auto actual = std::filesystem::current_path(ec);
    // The current folder may have been deleted or be unreadable; "." still names it, without an
    // exception.
    return ec ? std::string(".") : ruta_a_utf8(actual);
}

std::vector<std::string> argumentos_utf8(int argc, char** argv) {
#ifdef _WIN32
    int n = 0;
    // argv arrives in the ANSI code page, where characters outside it are already lost, so the
    // arguments are split again from the UTF-16 command line. If that fails, argv is used after
    // all.
    if (LPWSTR* anchos = CommandLineToArgvW(GetCommandLineW(), &n)) {
        std::vector<std::string> args;
        for (int i = 0; i < n; ++i) args.push_back(ruta_a_utf8(std::filesystem::path(anchos[i])));
        // The array and its strings are one block, freed once, after the strings have been
        // converted into args.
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
        // A buffer too short gets a truncated path and a return value equal to its size, so only a
        // smaller value means the whole path fitted. Otherwise the buffer doubles, from 260 to 520
        // and so on.
        if (n < ruta.size()) {
            ruta.resize(n);
            return std::filesystem::path(ruta).parent_path();
        }
        ruta.resize(ruta.size() * 2);
    }
#else
    std::error_code ec;
    const auto ejecutable = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable /proc/self/exe the folder is unknown and the path returned is empty.
    return ec ? std::filesystem::path() : ejecutable.parent_path();
#endif
}

// ---- Files the program replaces ------------------------------------------------

namespace {

std::error_code error_errno() { return std::error_code(errno, std::generic_category()); }

#ifdef _WIN32
std::error_code error_windows() { return desde_windows(GetLastError()); }
HANDLE como_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
#endif

}  // namespace

DatosArchivo datos_archivo(const std::filesystem::path& ruta, std::error_code& ec) {
    ec.clear();
    DatosArchivo d;
#ifdef _WIN32
    // Asking only for attributes, with all sharing allowed, works even while another program has
    // the file open; the backup flag lets folders be opened too.
    HANDLE h = CreateFileW(ruta.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD codigo = GetLastError();
        // A missing file is an answer, not an error: existe stays false and ec stays clear.
        if (codigo != ERROR_FILE_NOT_FOUND && codigo != ERROR_PATH_NOT_FOUND) ec = desde_windows(codigo);
        return d;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info)) {
        d.existe = true;
        d.solo_lectura = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        d.enlaces = info.nNumberOfLinks;
    } else {
        ec = error_windows();
    }
    CloseHandle(h);
#else
    struct stat st;
    if (stat(ruta.c_str(), &st) != 0) {
        // As on Windows, a missing file leaves ec clear; any other failure, such as a folder that
        // may not be searched, is reported.
        if (errno != ENOENT) ec = error_errno();
        return d;
    }
    d.existe = true;
    // Write bits, not access(): root may write anything, and a file its
    // owner made read-only is still meant to stay as it is.
    d.solo_lectura = S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    d.enlaces = static_cast<std::uint64_t>(st.st_nlink);
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file type: 0100644
    // becomes 0644.
    d.modo = static_cast<unsigned>(st.st_mode & 07777);
    d.dueno = static_cast<unsigned>(st.st_uid);
    d.grupo = static_cast<unsigned>(st.st_gid);
#endif
    return d;
}

std::error_code igualar_permisos(int descriptor, const DatosArchivo& modelo) {
#ifdef _WIN32
    (void)descriptor;
    (void)modelo;
    // ReplaceFileW carries the old file's access list over to the new content, so there is nothing
    // to copy here.
    return {};
#else
    if (!modelo.existe || descriptor < 0) return {};
    // Only the owner, or root, may give a file away; the group, only to a
    // group the process belongs to. What it may not do is left as it is.
    if (fchown(descriptor, static_cast<uid_t>(modelo.dueno), static_cast<gid_t>(modelo.grupo)) != 0 &&
        fchown(descriptor, static_cast<uid_t>(-1), static_cast<gid_t>(modelo.grupo)) != 0) {
        // EPERM: the file stays the process's own.
    }
    // The mode goes after the owner because fchown may clear the setuid and setgid bits.
    if (fchmod(descriptor, static_cast<mode_t>(modelo.modo)) != 0) return error_errno();
    return {};
#endif
}

void reemplazar_por(const std::filesystem::path& temporal, const std::filesystem::path& destino, std::error_code& ec) {
    ec.clear();
#ifdef _WIN32
    if (ReplaceFileW(destino.c_str(), temporal.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return;
    // Kept at once, since the move below sets a new last error.
    const DWORD codigo = GetLastError();
    // No file to replace (it went meanwhile): a plain move puts it in place.
    if (codigo == ERROR_FILE_NOT_FOUND &&
        MoveFileExW(temporal.c_str(), destino.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return;
    // After a failed move, its own error is the one to report; otherwise the error of ReplaceFileW
    // is.
    ec = desde_windows(codigo == ERROR_FILE_NOT_FOUND ? GetLastError() : codigo);
#else
    // rename swaps the name in one step, so a reader sees the old file or the new one, never a
    // mixture. It cannot cross file systems, so the temporary file has to be on the destination's.
    if (std::rename(temporal.c_str(), destino.c_str()) != 0) ec = error_errno();
#endif
}

void renombrar_sin_reemplazar(const std::filesystem::path& temporal, const std::filesystem::path& destino,
                              std::error_code& ec) {
    ec.clear();
#ifdef _WIN32
    // Without the replace flag, a name already taken makes the move fail and arrives as
    // file_exists.
    if (!MoveFileExW(temporal.c_str(), destino.c_str(), MOVEFILE_WRITE_THROUGH)) ec = error_windows();
#else
#ifdef RENAME_NOREPLACE
    // The kernel checks the name and renames in a single step, so no other process can take the
    // name in between.
    if (renameat2(AT_FDCWD, temporal.c_str(), AT_FDCWD, destino.c_str(), RENAME_NOREPLACE) == 0) return;
    // These two mean that the file system or the kernel lacks the operation, and link is tried
    // instead. Any other error, such as a name already taken, is final.
    if (errno != EINVAL && errno != ENOSYS) {
        ec = error_errno();
        return;
    }
#endif
    // File systems without RENAME_NOREPLACE: a new link fails on a name
    // already taken; then the temporary name goes.
    if (link(temporal.c_str(), destino.c_str()) != 0) {
        ec = error_errno();
        return;
    }
    // Until this runs both names lead to the same complete file.
    unlink(temporal.c_str());
#endif
}

namespace {

// Atomic because it is read from a signal handler or from another thread; null until
// al_interrumpir sets it.
std::atomic<void (*)()> limpieza{nullptr};

#ifdef _WIN32
// Windows runs this in a thread of its own, so the cleanup works while the rest of the program is
// still running.
BOOL WINAPI al_cerrar_consola(DWORD suceso) {
    if (suceso == CTRL_C_EVENT || suceso == CTRL_BREAK_EVENT || suceso == CTRL_CLOSE_EVENT ||
        suceso == CTRL_LOGOFF_EVENT || suceso == CTRL_SHUTDOWN_EVENT) {
        if (auto f = limpieza.load()) f();
    }
    // The default handler then ends the process.
    return FALSE;
}
#else
// The cleanup runs inside a signal handler, so it must keep to async-signal-safe calls and neither
// allocate memory nor take locks.
void al_recibir_senal(int senal) {
    const int errno_guardado = errno;
    if (auto f = limpieza.load()) f();
    errno = errno_guardado;
    // SA_RESETHAND put the default action back: the signal, raised again,
    // ends the process as it would have, once this handler returns.
    raise(senal);
}
#endif

}  // namespace

void al_interrumpir(void (*limpiar)()) {
    // Stored before the handlers are installed, so that a signal arriving straight away already
    // finds it.
    limpieza.store(limpiar);
#ifdef _WIN32
    SetConsoleCtrlHandler(al_cerrar_consola, TRUE);
#else
    for (const int senal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction antes {};
        // A signal ignored from the start stays ignored: under nohup, SIGHUP must not end the
        // program.
        if (sigaction(senal, nullptr, &antes) == 0 && antes.sa_handler == SIG_IGN) continue;
        struct sigaction accion {};
        accion.sa_handler = al_recibir_senal;
        sigemptyset(&accion.sa_mask);
        // Without SA_NODEFER the signal is blocked while its handler runs, so the one raised there
        // waits until the handler returns.
        accion.sa_flags = SA_RESETHAND;
        sigaction(senal, &accion, nullptr);
    }
#endif
}

// Takes a raw string because it may run in a signal handler, where building a path could allocate
// memory. What it needs must be ready beforehand.
void borrar_en_interrupcion(const std::filesystem::path::value_type* ruta) {
#ifdef _WIN32
    DeleteFileW(ruta);
#else
    unlink(ruta);
#endif
}

LogAbierto::~LogAbierto() { cerrar(); }

void LogAbierto::cerrar() {
    // -1 marks a closed log, so closing twice does nothing.
    if (h_ == -1) return;
#ifdef _WIN32
    CloseHandle(como_handle(h_));
#else
    // Closing the descriptor lets the lock go.
    close(static_cast<int>(h_));
#endif
    h_ = -1;
}

std::error_code LogAbierto::abrir(const std::filesystem::path& ruta) {
    // A log already held is let go first, so after a failed abrir the object is closed and not
    // still on the earlier file.
    cerrar();
#ifdef _WIN32
    // No write sharing: another marking run, or a program appending, cannot
    // open it for writing while it is held. Delete sharing lets the
    // finished log replace it.
    HANDLE h = CreateFileW(ruta.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return error_windows();
    h_ = reinterpret_cast<std::intptr_t>(h);
#else
    // O_NONBLOCK: a pipe put in the log's place does not wait for a writer.
    const int fd = open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return error_errno();
    // Stored before the checks, so that cerrar releases the descriptor in every failure below.
    h_ = fd;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // Read before cerrar, because close may change errno.
        const std::error_code ec = error_errno();
        cerrar();
        return ec;
    }
    // A folder or a pipe can be opened for reading too, so the type is checked on the open
    // descriptor, not on the path, which could change in between.
    if (!S_ISREG(st.st_mode)) {
        cerrar();
        return std::make_error_code(std::errc::invalid_argument);
    }
    // Does not wait: a lock held elsewhere returns at once as in use. The lock is advisory and
    // stops only programs that also ask for it.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const std::error_code ec = errno == EWOULDBLOCK ? std::make_error_code(std::errc::device_or_resource_busy)
                                                        : error_errno();
        cerrar();
        return ec;
    }
#endif
    return {};
}

bool LogAbierto::sigue_en(const std::filesystem::path& ruta) const {
    if (h_ == -1) return false;
#ifdef _WIN32
    (void)ruta;
    return true;
#else
    struct stat abierto, en_ruta;
    if (fstat(static_cast<int>(h_), &abierto) != 0 || stat(ruta.c_str(), &en_ruta) != 0) return false;
    // Device and inode together identify a file. After a rename over the path, the handle still
    // holds the old file while the path leads to another inode, and the result is false.
    return abierto.st_dev == en_ruta.st_dev && abierto.st_ino == en_ruta.st_ino;
#endif
}

std::error_code LogAbierto::sello(Sello& s) const {
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(como_handle(h_), &info)) return error_windows();
    // The size comes in two halves: high 1 and low 5 make 4294967301 bytes.
    s.tamano = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    // Counted in units of 100 nanoseconds, while the other branch counts nanoseconds from another
    // epoch, so stamps compare only within one system.
    s.modificado = static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                             info.ftLastWriteTime.dwLowDateTime);
#else
    struct stat st;
    if (fstat(static_cast<int>(h_), &st) != 0) return error_errno();
    s.tamano = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds joined in one number: 2 s and 5 ns give 2000000005.
    s.modificado = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
    return {};
}

std::uint64_t LogAbierto::enlaces() const {
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION info;
    // When the count cannot be read, the file is taken to have a single name.
    return GetFileInformationByHandle(como_handle(h_), &info) ? info.nNumberOfLinks : 1;
#else
    struct stat st;
    return fstat(static_cast<int>(h_), &st) == 0 ? static_cast<std::uint64_t>(st.st_nlink) : 1;
#endif
}

// Reads until n bytes are in or the file ends, so no error with leidos below n means the end was
// reached. Each request carries its own position, and calls do not depend on where the previous
// one stopped.
std::error_code LogAbierto::leer(std::uint64_t desde, char* destino, std::size_t n, std::size_t& leidos) const {
    leidos = 0;
    while (leidos < n) {
        // ReadFile takes a 32-bit count, so requests stop at 1 GiB: 2.5 GiB are read in three, of
        // 1, 1 and 0.5.
        const std::size_t pedido = std::min<std::size_t>(n - leidos, std::size_t{1} << 30);
#ifdef _WIN32
        OVERLAPPED pos{};
        const std::uint64_t en = desde + leidos;
        pos.Offset = static_cast<DWORD>(en);
        pos.OffsetHigh = static_cast<DWORD>(en >> 32);
        DWORD hecho = 0;
        if (!ReadFile(como_handle(h_), destino + leidos, static_cast<DWORD>(pedido), &hecho, &pos)) {
            // With an explicit position, a read at or past the end fails with this code instead of
            // returning zero bytes.
            if (GetLastError() == ERROR_HANDLE_EOF) return {};
            return error_windows();
        }
#else
        const ssize_t hecho = pread(static_cast<int>(h_), destino + leidos, pedido, static_cast<off_t>(desde + leidos));
        if (hecho < 0) {
            // A signal came before any byte was read; leidos has not moved, so the same request is
            // repeated.
            if (errno == EINTR) continue;
            return error_errno();
        }
#endif
        // Zero bytes mean the end of the file; without this return the loop would never finish.
        if (hecho == 0) return {};
        leidos += static_cast<std::size_t>(hecho);
    }
    return {};
}

#ifdef _WIN32
// The code page belongs to the console, which the shell goes on using after the program ends, so
// the earlier one is kept to be put back.
ConsolaUtf8::ConsolaUtf8() : pagina_anterior_(GetConsoleOutputCP()) { SetConsoleOutputCP(CP_UTF8); }
ConsolaUtf8::~ConsolaUtf8() {
    // Zero means that no code page could be read, as without a console, and there is nothing to
    // restore.
    if (pagina_anterior_ != 0) SetConsoleOutputCP(pagina_anterior_);
}
#else
ConsolaUtf8::ConsolaUtf8() = default;
ConsolaUtf8::~ConsolaUtf8() = default;
#endif

std::string PlataformaSistema::carpeta_temporal() {
    // Qt writes paths with forward slashes; on Windows they become backslashes here.
    return ruta_a_utf8(ruta_desde_qt(QDir::toNativeSeparators(QDir::tempPath())));
}

std::string PlataformaSistema::carpeta_documentos() {
    // Held in a variable because constData points into it and must stay valid while the string is
    // copied.
    const QByteArray d =
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).toUtf8();
    return std::string(d.constData(), static_cast<std::size_t>(d.size()));
}

}  // namespace cards
