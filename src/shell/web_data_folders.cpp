/*
 * Works out the web view's two folders from the identifier, first moving any folder left under the
 * program's name into place.
 */
#include "shell/web_data_folders.hpp"

#include <glib.h>

#include <filesystem>
#include <system_error>

#include "common/log.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;

// Moves WebKit's folder of the old name into its new place, when only the old one exists.
void move_once(const fs::path& old_place, const fs::path& new_place) {
    std::error_code error;
    // Looks at the old place without following links, so a symbolic link there is left alone.
    if (fs::exists(new_place, error) || !fs::is_directory(fs::symlink_status(old_place, error)))
        return;
    // The rename needs the parent to exist; if creating it fails, the rename fails too and its
    // error is the one logged.
    fs::create_directories(new_place.parent_path(), error);
    fs::rename(old_place, new_place, error);
    if (error)
        log::lib()->warn("the web view's folder {} was not moved to {}: {}", old_place.string(),
                         new_place.string(), error.message());
}

}  // namespace

WebDataFolders web_data_folders(const std::string& identifier) {
    const fs::path data_home = g_get_user_data_dir();
    const fs::path cache_home = g_get_user_cache_dir();
    WebDataFolders folders{.data = (data_home / identifier / "webkit").string(),
                           .cache = (cache_home / identifier / "webkit").string()};
    const char* program = g_get_prgname();
    // If both names were equal, the old folder would contain the new one and could not be moved
    // into itself. A name with a slash is no plain folder name.
    if (program != nullptr && program[0] != '\0' && identifier != program &&
        fs::path(program).filename() == program) {
        move_once(data_home / program, folders.data);
        move_once(cache_home / program, folders.cache);
    }
    return folders;
}

}  // namespace lumora
