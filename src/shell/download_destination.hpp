#pragma once

#include <filesystem>
#include <string>

namespace lumora {

// Where a download goes: the suggested name in the folder, or with " (1)",
// " (2)", ... before its extension when that name is taken, so that a download
// never replaces an existing file. A suggestion with folder parts keeps only its
// last part; an empty one becomes "download".
std::filesystem::path download_destination(const std::filesystem::path& folder,
                                           const std::string& suggested_name);

// The user's download folder: the one the desktop names, or "Downloads" in the home
// folder where none is named (the desktop's own default).
std::filesystem::path download_folder(const char* named_folder, const std::filesystem::path& home);

}  // namespace lumora
