#pragma once

#include <string>

#include "app/environment.hpp"

namespace lumora {

// The per-user data folder joined with the application identifier: from
// XDG_DATA_HOME, else .local/share under HOME; the current folder when neither
// can be determined. The folder is created with its parents, readable by its
// owner only (0700); a failure to create it is left for the database open to
// report.
std::string resolve_data_folder(const Environment& environment, const std::string& identifier);

// lumoramsg.db in the data folder, or the bare name when the joined path is not
// valid UTF-8.
std::string database_path(const std::string& data_folder);

// key.dat in the folder Lumora under APPDATA, else HOME (each only when set and
// valid UTF-8), else the current folder. The Lumora folder is created when
// missing, as the owner's alone; a failure to create it is left for the read or write to report.
std::string key_file_path(const Environment& environment);

}  // namespace lumora
