#include "app/data_paths.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "common/utf8_text.hpp"

namespace lumora {
namespace {

constexpr const char* database_file_name = "lumoramsg.db";

// The folder itself is the owner's alone (mkdir's mode, so never wider for a
// moment); the parents are ordinary folders of the user's home.
void create_private_folder_quietly(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    ::mkdir(folder.c_str(), S_IRWXU);
}

std::optional<std::filesystem::path> per_user_data_folder(const Environment& environment) {
    // A relative XDG_DATA_HOME is to be ignored, as the base-directory rules say.
    if (auto xdg = environment.variable("XDG_DATA_HOME");
        xdg && !xdg->empty() && std::filesystem::path(*xdg).is_absolute()) {
        return std::filesystem::path(*xdg);
    }
    if (auto home = environment.variable("HOME"); home && !home->empty()) {
        return std::filesystem::path(*home) / ".local" / "share";
    }
    return std::nullopt;
}

}  // namespace

std::string resolve_data_folder(const Environment& environment, const std::string& identifier) {
    auto base = per_user_data_folder(environment);
    const std::filesystem::path folder = base ? *base / identifier : std::filesystem::path(".");
    create_private_folder_quietly(folder);
    return folder.string();
}

std::string database_path(const std::string& data_folder) {
    std::string joined = (std::filesystem::path(data_folder) / database_file_name).string();
    return is_valid_utf8(joined) ? joined : database_file_name;
}

std::string key_file_path(const Environment& environment) {
    std::filesystem::path base = ".";
    for (const char* name : {"APPDATA", "HOME"}) {
        if (auto value = environment.variable(name); value && is_valid_utf8(*value)) {
            base = *value;
            break;
        }
    }
    const auto folder = base / "Lumora";
    create_private_folder_quietly(folder);
    return (folder / "key.dat").string();
}

}  // namespace lumora
