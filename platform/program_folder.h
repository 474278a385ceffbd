// The folders of the process: the one of the running program file, where its
// companions live, and the current one.
#pragma once

#include <QString>

namespace platform {

// The folder of the running executable, ending in '/', as from_file_name
// gives it: what is joined to it goes to the system through to_file_name.
QString program_folder();

// The process's current folder, as from_file_name gives it; empty when it
// cannot be told.
QString current_folder();

} // namespace platform
