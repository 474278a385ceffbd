#include "shell.h"

#include "code_page.h"
#include "process.h"
#include "program_folder.h"

#include <QDesktopServices>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// `name` made absolute against the current folder.
QByteArray absolute(const QByteArray& name) {
    if (name.startsWith('/')) return name;
    const QString here = current_folder();
    return here.isEmpty() ? name : to_file_name(here) + '/' + name;
}

// The address of a file for the desktop's opener. Its bytes go into the
// address percent-encoded, so that a name the code page does not decode
// reaches the opener as the file system holds it.
QUrl file_url(const QByteArray& name) {
    return QUrl::fromEncoded("file://" + name.toPercentEncoding("/"), QUrl::StrictMode);
}

ShellResponder& responder() {
    static ShellResponder installed;
    return installed;
}

} // namespace

ShellResponder set_shell_responder(ShellResponder r) {
    ShellResponder previous = std::move(responder());
    responder() = std::move(r);
    return previous;
}

bool shell_open(const QString& target) {
    if (target.isEmpty()) return false;
    if (responder()) return responder()(target);

    // A path goes to the system through to_file_name: a folder whose name the
    // code page does not decode (the program's own) is still that folder.
    const QByteArray name = absolute(to_file_name(target));
    struct stat info {};
    if (::stat(name.constData(), &info) == 0) {
        if (S_ISREG(info.st_mode) && ::access(name.constData(), X_OK) == 0)
            // No working folder of its own: the program inherits the caller's.
            return start_detached(name);
        return QDesktopServices::openUrl(file_url(name));
    }
    QUrl url(target);
    if (url.isValid() && !url.scheme().isEmpty()) return QDesktopServices::openUrl(url);
    return false;
}

RecordedShell::RecordedShell() {
    previous_ = set_shell_responder([this](const QString& target) {
        opened_.push_back(target);
        return true;
    });
}

RecordedShell::~RecordedShell() {
    set_shell_responder(std::move(previous_));
}

} // namespace platform
