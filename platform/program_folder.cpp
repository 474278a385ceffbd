#include "program_folder.h"

#include "code_page.h"

#include <QByteArray>

#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/auxv.h>
#include <unistd.h>

namespace platform {

namespace {

// The running program file as the file system names it, or empty.
QByteArray program_file() {
    // /proc/self/exe names the file the process runs even when it was started
    // through a link or a relative path.
    char link[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", link, sizeof link);
    if (length > 0 && static_cast<size_t>(length) < sizeof link) return QByteArray(link, length);
    // Where /proc is not mounted: the name the program was started by, which
    // the kernel keeps for the process.
    if (const auto* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN))) {
        const std::unique_ptr<char, decltype(&std::free)> real(::realpath(started, nullptr),
                                                               &std::free);
        if (real) return QByteArray(real.get());
    }
    return {};
}

} // namespace

QString program_folder() {
    // The bytes of the name are kept as they are (from_file_name): a folder
    // whose name the code page does not decode is still this folder, and
    // to_file_name gives back exactly its name.
    const QByteArray file = program_file();
    const qsizetype slash = file.lastIndexOf('/');
    return from_file_name(slash >= 0 ? file.left(slash + 1) : QByteArray("./"));
}

QString current_folder() {
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return QString();
    return from_file_name(buffer);
}

} // namespace platform
