/*
 * Creates a uniquely named folder and deletes its whole tree on destruction, ignoring errors from
 * the removal.
 */
#include "support/temp_dir.hpp"

#include <stdlib.h>

#include <system_error>

namespace lumora::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-test-XXXXXX").string();
    // mkdtemp() overwrites the X's in this buffer, so afterwards `pattern` holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace lumora::testing
