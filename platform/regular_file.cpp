/*
 * Opens a name for reading and keeps the descriptor only when fstat shows a regular file; the
 * QString form first converts the path exactly to the code page, refusing names it cannot hold.
 */
#include "regular_file.h"

#include "code_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int open_regular_file(const QByteArray& name, struct stat* info) {
    if (name.isEmpty()) return -1;
    // O_NONBLOCK keeps a pipe from blocking open, and checking the open descriptor tests the very
    // file opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (info) *info = status;
    return fd;
}

int open_regular_file(const QString& path, struct stat* info) {
    QByteArray name;
    if (!to_ansi_exact(path, name)) return -1;
    return open_regular_file(name, info);
}

} // namespace platform
