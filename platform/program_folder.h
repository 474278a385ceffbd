// The folder of the running program file, where its companions live.
#pragma once

#include <QString>

namespace platform {

// The folder of the running executable, ending in '/', as from_file_name
// gives it: what is joined to it goes to the system through to_file_name.
QString program_folder();

} // namespace platform
