#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lumora::testing {

// The whole of a file as text; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace lumora::testing
