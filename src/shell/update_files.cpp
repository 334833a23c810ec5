/*
 * Wraps POSIX file calls for the updater's folders and files, passing the errno of a failed call
 * to throw_os_error. replace_file_with_checked_copy builds on the others: it pulls the source
 * through read_in_pieces, stores it with write_all and flushes the folder after the rename.
 * Descriptors are opened close-on-exec and held by FileDescriptor, so they are closed when an
 * exception leaves a function.
 */
#include "shell/update_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "common/error.hpp"

namespace lumora {
namespace {

// What one read of a file takes.
constexpr std::size_t piece_bytes = std::size_t{1} << 20;

// EEXIST is accepted whatever the entry is. A regular file in a parent's place makes the next
// mkdir fail, and make_private_folder examines the last entry itself.
void make_folder(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
        throw_os_error(errno);
    }
}

void sync_folder(const std::string& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) {
        ::fsync(fd.get());  // the rename's durability; a failure leaves the rename done
    }
}

}  // namespace

void make_private_folder(const std::string& path) {
    std::filesystem::path folder(path);
    std::filesystem::path partial;
    // Builds the parents from the top: "/a/b/c" tries "/", "/a" and "/a/b" here, and "c" is made
    // below with the private mode.
    for (const auto& part : folder.parent_path()) {
        partial /= part;
        make_folder(partial.string(), 0755);
    }
    make_folder(path, 0700);
    struct stat info {};
    // lstat describes a symbolic link itself and not its destination, so a link fails the folder
    // test below.
    if (::lstat(path.c_str(), &info) != 0) {
        throw_os_error(errno);
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        throw Error("The update folder " + path + " is not the user's own folder");
    }
    // A folder that existed before keeps its old mode through mkdir, so it is narrowed here.
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0) {
        throw_os_error(errno);
    }
}

FileDescriptor create_private_file(const std::string& path) {
    remove_file(path);
    // O_EXCL makes the open fail if an entry appears after the removal, where it would otherwise
    // be reused. Passing 0600 here leaves no moment with wider access.
    FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) {
        throw_os_error(errno);
    }
    return fd;
}

void write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw_os_error(errno);
        }
        // A write may take only some of the bytes: if 4 of 10 are written, the loop goes on with
        // the other 6.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

void read_in_pieces(int fd, const std::function<void(std::span<const std::uint8_t> piece)>& piece) {
    std::vector<std::uint8_t> buffer(piece_bytes);
    for (off_t offset = 0;;) {
        // pread uses its own offset, so a descriptor that was just written or read is still read
        // from its first byte.
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw_os_error(errno);
        }
        if (n == 0) {
            return;
        }
        piece({buffer.data(), static_cast<std::size_t>(n)});
        offset += n;
    }
}

FileDescriptor open_own_regular_file(const std::string& path, std::size_t max_bytes) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        throw_os_error(errno);
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the file examined is the one returned even if the
    // path is changed meanwhile.
    if (::fstat(fd.get(), &info) != 0) {
        throw_os_error(errno);
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        throw Error(path + " is not a regular file of this user");
    }
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes) {
        throw Error(path + " is too large");
    }
    return fd;
}

void replace_file_with_checked_copy(const std::string& target, int source, unsigned mode,
                                    const std::function<void(int copy)>& check) {
    std::filesystem::path path(target);
    auto folder = path.parent_path().empty() ? std::string(".") : path.parent_path().string();
    // The copy sits beside the target because a rename cannot cross file systems. "/opt/App" gives
    // "/opt/.App.XXXXXX", and mkostemp writes the real name into this string, which the rename and
    // the clean-up then use.
    std::string temporary = folder + "/." + path.filename().string() + ".XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) {
        throw_os_error(errno);
    }
    try {
        read_in_pieces(source,
                       [&](std::span<const std::uint8_t> piece) { write_all(fd.get(), piece); });
        if (::fsync(fd.get()) != 0) {
            throw_os_error(errno);
        }
        // The file has mkostemp's owner-only mode until the check passes; the requested mode is
        // set only afterwards.
        check(fd.get());
        if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) {
            throw_os_error(errno);
        }
        rename_file(temporary, target);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // Outside the try block, since the temporary name is gone once the rename has succeeded.
    sync_folder(folder);
}

}  // namespace lumora
