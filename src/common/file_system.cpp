/*
 * Wraps POSIX file calls so that a failure becomes an Error with the system's text, and
 * descriptors are closed on every way out, exceptions included. Helpers pass errno on directly
 * after the failing call, before another call can overwrite it. Reads and writes loop, since the
 * system may transfer fewer bytes than asked.
 */
#include "common/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "common/error.hpp"

namespace lumora {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this check a move onto itself would close the descriptor and then keep its stale
    // number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

void throw_os_error(int error_number) {
    throw Error(std::system_category().message(error_number));
}

bool path_exists(const std::string& path) {
    struct stat info {};
    // Any failure of stat counts as absent, so a dangling symbolic link or a directory that may
    // not be searched also gives false.
    return ::stat(path.c_str(), &info) == 0;
}

namespace {

FileDescriptor open_or_throw(const std::string& path, int flags, mode_t mode = 0) {
    // O_CLOEXEC keeps the descriptor from leaking into programs started by exec. The mode matters
    // only together with O_CREAT.
    FileDescriptor fd(::open(path.c_str(), flags | O_CLOEXEC, mode));
    if (!fd.valid())
        throw_os_error(errno);
    return fd;
}

// Reads until `count` bytes or the end of the file; returns how many were read.
std::size_t read_fully(int fd, unsigned char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, buffer + done, count - done);
        // A signal interrupted the call before any byte was transferred, so it is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw_os_error(errno);
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void write_fully(int fd, const unsigned char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, buffer + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw_os_error(errno);
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::vector<unsigned char> read_file_prefix(const std::string& path, std::size_t count) {
    auto fd = open_or_throw(path, O_RDONLY);
    std::vector<unsigned char> bytes(count);
    bytes.resize(read_fully(fd.get(), bytes.data(), count));
    return bytes;
}

void copy_file_owner_only(const std::string& from, const std::string& to) {
    auto source = open_or_throw(from, O_RDONLY);
    // The source is already open, so a missing source throws before the old target is lost. The
    // removal must come before the open below, which fails on an existing path.
    remove_file(to);
    // O_EXCL: never write into a file someone else created (or linked) at that path.
    auto target = open_or_throw(to, O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    std::vector<unsigned char> buffer(1 << 16);
    // The buffer is not empty, so a result of 0 means the end of the file.
    while (std::size_t n = read_fully(source.get(), buffer.data(), buffer.size())) {
        write_fully(target.get(), buffer.data(), n);
    }
    // Reports write errors that surface only when the data reaches the disk; the destructor
    // ignores the result of close.
    if (::fsync(target.get()) != 0)
        throw_os_error(errno);
}

void remove_file(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw_os_error(errno);
}

void rename_file(const std::string& from, const std::string& to) {
    // A rename does not copy data, so both paths must lie on the same file system.
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw_os_error(errno);
}

}  // namespace lumora
