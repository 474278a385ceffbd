// Opening a file that a window names, for reading.
#pragma once

#include <QByteArray>
#include <QString>

struct stat;

namespace platform {

// Opens the file named `name`, as the file system holds it, for reading and
// returns its descriptor, or -1. Only a regular file opens: a folder or a
// device named like a data file is refused, and a pipe can neither block the
// window on open nor be read without end. `info`, when given, receives the
// file's status.
int open_regular_file(const QByteArray& name, struct stat* info = nullptr);

// The same for `path` converted to the 8-bit code page. A name the code page
// cannot hold would name some other file and is refused.
int open_regular_file(const QString& path, struct stat* info = nullptr);

} // namespace platform
