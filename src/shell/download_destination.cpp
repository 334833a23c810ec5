/*
 * Chooses where a download is saved, from a suggested name and the files already in the folder.
 */
#include "shell/download_destination.hpp"

namespace lumora {

std::filesystem::path download_destination(const std::filesystem::path& folder,
                                           const std::string& suggested_name) {
    auto name = std::filesystem::path(suggested_name).filename();
    if (name.empty() || name == "." || name == "..") {
        name = "download";
    }
    // For "a.tar.gz" the stem is "a.tar" and the extension ".gz", so the second copy becomes
    // "a.tar (1).gz".
    auto candidate = folder / name;
    auto stem = name.stem().string();
    auto extension = name.extension().string();
    // symlink_status does not follow links, so a dangling link also counts as a taken name.
    for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(candidate)); ++n) {
        candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
    }
    return candidate;
}

std::filesystem::path download_folder(const char* named_folder, const std::filesystem::path& home) {
    if (named_folder && *named_folder)
        return named_folder;
    return home / "Downloads";
}

}  // namespace lumora
