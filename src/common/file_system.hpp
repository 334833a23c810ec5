#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumora {

// An open file descriptor, closed when destroyed.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

// The operating system's text for errno, thrown as lumora::Error.
[[noreturn]] void throw_os_error(int error_number);

bool path_exists(const std::string& path);

// Up to `count` bytes from the start of the file; fewer when the file is shorter.
// Throws the OS error when the file cannot be opened.
std::vector<unsigned char> read_file_prefix(const std::string& path, std::size_t count);

// Copies `from` to `to`, replacing `to`. The copy is created readable and
// writable by its owner only before any byte is written. Throws the OS error.
void copy_file_owner_only(const std::string& from, const std::string& to);

// Removes the file; a missing file is no error. Throws the OS error otherwise.
void remove_file(const std::string& path);

// Atomically moves `from` onto `to`. Throws the OS error.
void rename_file(const std::string& from, const std::string& to);

}  // namespace lumora
