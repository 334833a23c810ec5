#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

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

// Hands the open file's bytes, from its start to its end, to `piece` in pieces of
// at most a mebibyte, whatever the file offset. Throws the file system's text.
void read_in_pieces(int fd, const std::function<void(std::span<const std::uint8_t> piece)>& piece);

// Opens a regular file that the user owns for reading, without following a
// symbolic link; refuses anything longer than `max_bytes`.
FileDescriptor open_own_regular_file(const std::string& path, std::size_t max_bytes);

// Replaces `target` atomically with a copy of the open file: a temporary file in
// the target's folder gets the bytes piece by piece, is flushed, handed to `check`
// (which throws to refuse it), given `mode`, then renamed over the target. The check
// reads the copy that is renamed, not the source, so a source changed meanwhile is
// caught. A folder the user cannot write fails with the system's "Permission
// denied"; nothing is left behind.
void replace_file_with_checked_copy(const std::string& target, int source, unsigned mode,
                                    const std::function<void(int copy)>& check);

}  // namespace lumora
