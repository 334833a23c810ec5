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

}  // namespace lumora
