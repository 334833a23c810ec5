#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/file_system.hpp"

namespace lumora {

// Creates the folder (and its missing parents) and makes it the user's alone
// (0700); refuses a folder that is a symbolic link or belongs to someone else.
// Throws lumora::Error with the file system's text.
void make_private_folder(const std::string& path);

// Creates a new file readable and writable by its owner only; an entry already at
// the path is removed first and a link is never followed.
FileDescriptor create_private_file(const std::string& path);

// Writes every byte to the descriptor. Throws the file system's text.
void write_all(int fd, std::span<const std::uint8_t> bytes);

// The whole content of a regular file that the user owns, opened without following
// a symbolic link; refuses anything longer than `max_bytes`.
std::vector<std::uint8_t> read_own_regular_file(const std::string& path, std::size_t max_bytes);

// Replaces `target` atomically: a temporary file in the same folder gets the bytes,
// is flushed and given `mode`, then renamed over the target. A folder the user
// cannot write fails with the system's "Permission denied"; nothing is left behind.
void replace_file_atomically(const std::string& target, std::span<const std::uint8_t> bytes,
                             unsigned mode);

}  // namespace lumora
