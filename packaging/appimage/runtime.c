// The runtime at the head of a type-2 AppImage: an ELF file followed by a
// squashfs image of the application's folder. It mounts the image read-only
// through FUSE (libsquashfuse's low-level operations on libfuse3) and runs the
// folder's AppRun with the given arguments; where FUSE cannot be used (no
// /dev/fuse, no fusermount3, a container) it extracts the image into a temporary
// folder instead, runs AppRun from there and removes the folder afterwards.
//
// The process that was started becomes AppRun when the image is mounted (a child
// serves the mount until every process holding the keep-alive pipe has ended);
// when extracted, it stays the parent, passes on termination signals and ends
// with AppRun's status. AppRun gets APPIMAGE (this file), APPDIR (the folder),
// ARGV0 and OWD (the starting folder).
//
// Options, which AppRun never sees:
//   --appimage-offset            the image's offset in this file
//   --appimage-extract           extracts into ./squashfs-root
//   --appimage-extract-and-run   extracts and runs (also APPIMAGE_EXTRACT_AND_RUN=1)
//   --appimage-mount             mounts, prints the folder and waits until ended
//   --appimage-help, --appimage-version
#define _GNU_SOURCE
#define _FILE_OFFSET_BITS 64

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <squashfuse/ll.h>
#include <squashfuse/squashfuse.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#define RUNTIME_VERSION "1"

// Where update information would go; this runtime carries none (the program
// updates itself).
__attribute__((section(".upd_info"), used)) static char update_information[1024];

static void fail(const char* what) {
    fprintf(stderr, "AppImage runtime: %s\n", what);
    exit(127);
}

static void fail_errno(const char* what) {
    fprintf(stderr, "AppImage runtime: %s: %s\n", what, strerror(errno));
    exit(127);
}

// The image starts where the ELF file ends: after its section header table,
// which the linker puts last.
static off_t image_offset(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail_errno(path);
    Elf64_Ehdr header;
    ssize_t got = pread(fd, &header, sizeof header, 0);
    struct stat info;
    if (got != (ssize_t)sizeof header || fstat(fd, &info) != 0)
        fail("cannot read the ELF header");
    close(fd);
    if (memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        fail("this file is no 64-bit ELF file");
    off_t end = (off_t)(header.e_shoff + (Elf64_Off)header.e_shentsize * header.e_shnum);
    if (end <= 0 || end >= info.st_size)
        fail("no squashfs image follows the runtime");
    return end;
}

static const char* temporary_root(void) {
    const char* tmp = getenv("TMPDIR");
    return tmp != NULL && tmp[0] == '/' ? tmp : "/tmp";
}

// ---- Extracting ----

static int write_whole(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t put = write(fd, bytes, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        bytes += put;
        size -= (size_t)put;
    }
    return 0;
}

static bool extract_file(sqfs* fs, sqfs_inode* inode, const char* target) {
    int fd = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static char buffer[1 << 20];
    bool ok = true;
    for (sqfs_off_t at = 0; ok && at < (sqfs_off_t)inode->xtra.reg.file_size;) {
        sqfs_off_t size = sizeof buffer;
        if (sqfs_read_range(fs, inode, at, &size, buffer) != SQFS_OK || size <= 0 ||
            write_whole(fd, buffer, (size_t)size) != 0)
            ok = false;
        at += size;
    }
    if (fchmod(fd, inode->base.mode & 07777) != 0)
        ok = false;
    return close(fd) == 0 && ok;
}

// Whether a path inside the image names "." or ".." as one of its parts.
static bool climbs_out(const char* path) {
    for (const char* part = path; *part != '\0';) {
        size_t size = strcspn(part, "/");
        if ((size == 1 && part[0] == '.') || (size == 2 && part[0] == '.' && part[1] == '.'))
            return true;
        part += size;
        while (*part == '/')
            ++part;
    }
    return false;
}

// Writes the image's tree under `folder` (which exists). A name that climbs out
// of it is refused.
static bool extract_image(const char* image, off_t offset, const char* folder) {
    sqfs fs;
    if (sqfs_open_image(&fs, image, (size_t)offset) != SQFS_OK)
        return false;
    sqfs_traverse walk;
    if (sqfs_traverse_open(&walk, &fs, sqfs_inode_root(&fs)) != SQFS_OK) {
        sqfs_destroy(&fs);
        return false;
    }
    bool ok = true;
    sqfs_err error = SQFS_OK;
    char target[PATH_MAX];
    while (ok && sqfs_traverse_next(&walk, &error)) {
        if (walk.dir_end)
            continue;
        if (climbs_out(walk.path)) {
            ok = false;
            break;
        }
        if ((size_t)snprintf(target, sizeof target, "%s/%s", folder, walk.path) >= sizeof target) {
            ok = false;
            break;
        }
        sqfs_inode inode;
        if (sqfs_inode_get(&fs, &inode, sqfs_dentry_inode(&walk.entry)) != SQFS_OK) {
            ok = false;
            break;
        }
        mode_t type = sqfs_mode(inode.base.inode_type) & S_IFMT;
        if (type == S_IFDIR) {
            ok = mkdir(target, 0700) == 0 || errno == EEXIST;
            // Owner write stays until the end, so that the folder can be filled.
            ok = ok && chmod(target, (inode.base.mode & 07777) | 0700) == 0;
        } else if (type == S_IFREG) {
            ok = extract_file(&fs, &inode, target);
        } else if (type == S_IFLNK) {
            char link[PATH_MAX];
            size_t size = sizeof link;
            ok = sqfs_readlink(&fs, &inode, link, &size) == SQFS_OK && symlink(link, target) == 0;
        }  // devices, pipes and sockets have no place in an application folder
    }
    sqfs_traverse_close(&walk);
    sqfs_destroy(&fs);
    return ok && error == SQFS_OK;
}

static int remove_entry(const char* path, const struct stat* info, int type, struct FTW* walk) {
    (void)info;
    (void)type;
    (void)walk;
    remove(path);
    return 0;
}

static void remove_tree(const char* folder) {
    nftw(folder, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// ---- Running AppRun ----

static void set_environment(const char* image, const char* folder, const char* argv0) {
    char start[PATH_MAX];
    setenv("APPIMAGE", image, 1);
    setenv("APPDIR", folder, 1);
    setenv("ARGV0", argv0, 1);
    if (getcwd(start, sizeof start) != NULL)
        setenv("OWD", start, 1);
}

static void exec_app_run(const char* folder, int argc, char** argv) {
    char app_run[PATH_MAX];
    if ((size_t)snprintf(app_run, sizeof app_run, "%s/AppRun", folder) >= sizeof app_run)
        fail("the folder's name is too long");
    char** arguments = calloc((size_t)argc + 1, sizeof *arguments);
    if (arguments == NULL)
        fail("out of memory");
    arguments[0] = app_run;
    for (int i = 1; i < argc; ++i)
        arguments[i] = argv[i];
    execv(app_run, arguments);
    fail_errno(app_run);
}

static pid_t running_child = -1;

static void pass_on(int signal_number) {
    if (running_child > 0)
        kill(running_child, signal_number);
}

static int extract_and_run(const char* image, off_t offset, int argc, char** argv) {
    char folder[PATH_MAX];
    snprintf(folder, sizeof folder, "%s/appimage_extracted_XXXXXX", temporary_root());
    if (mkdtemp(folder) == NULL)
        fail_errno("cannot create the extraction folder");
    if (!extract_image(image, offset, folder)) {
        remove_tree(folder);
        fail("cannot extract the image");
    }
    set_environment(image, folder, argv[0]);
    running_child = fork();
    if (running_child < 0)
        fail_errno("fork");
    if (running_child == 0)
        exec_app_run(folder, argc, argv);
    struct sigaction passing = {.sa_handler = pass_on};
    sigemptyset(&passing.sa_mask);
    sigaction(SIGTERM, &passing, NULL);
    sigaction(SIGINT, &passing, NULL);
    sigaction(SIGHUP, &passing, NULL);
    int status = 0;
    while (waitpid(running_child, &status, 0) < 0 && errno == EINTR) {
    }
    remove_tree(folder);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// ---- Mounting ----

static struct fuse_lowlevel_ops image_operations = {
    .lookup = sqfs_ll_op_lookup,
    .forget = sqfs_ll_op_forget,
    .getattr = sqfs_ll_op_getattr,
    .readlink = sqfs_ll_op_readlink,
    .open = sqfs_ll_op_open,
    .read = sqfs_ll_op_read,
    .release = sqfs_ll_op_release,
    .opendir = sqfs_ll_op_opendir,
    .readdir = sqfs_ll_op_readdir,
    .releasedir = sqfs_ll_op_releasedir,
    .statfs = stfs_ll_op_statfs,
    .getxattr = sqfs_ll_op_getxattr,
    .listxattr = sqfs_ll_op_listxattr,
    .create = sqfs_ll_op_create,
};

// The mount's server: serves requests until `keep_alive` reports end of file,
// which it does once every process that inherited its other end has ended.
static void serve_mount(sqfs_ll_chan* channel, int keep_alive) {
    // The session's own descriptor (squashfuse leaves the channel's unset with
    // FUSE 3), without blocking: a request can be taken back after poll told of
    // it (its process was killed while it waited), and a blocking read would then
    // wait for a request that never comes, keeping the mount after its last user.
    int fuse_fd = fuse_session_fd(channel->session);
    int flags = fcntl(fuse_fd, F_GETFL);
    if (flags >= 0)
        fcntl(fuse_fd, F_SETFL, flags | O_NONBLOCK);
    struct fuse_buf buffer = {0};
    struct pollfd watched[2] = {{.fd = fuse_fd, .events = POLLIN},
                                {.fd = keep_alive, .events = POLLIN}};
    while (!fuse_session_exited(channel->session)) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (watched[1].revents != 0)
            break;
        if (watched[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            break;
        int got = fuse_session_receive_buf(channel->session, &buffer);
        if (got == -EINTR || got == -EAGAIN)
            continue;
        if (got <= 0)
            break;
        fuse_session_process_buf(channel->session, &buffer);
    }
    free(buffer.mem);
}

static bool fuse_usable(void) {
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        return false;
    return geteuid() == 0 || access("/usr/bin/fusermount3", X_OK) == 0 ||
           access("/bin/fusermount3", X_OK) == 0;
}

// Mounts the image on a new folder in a child process. Answers the folder's
// name in `folder` and the pipe end whose holders keep the mount, or -1 when
// the image could not be mounted.
static int mount_image(const char* image, off_t offset, char* folder, size_t folder_size) {
    if (!fuse_usable())
        return -1;
    snprintf(folder, folder_size, "%s/.mount_LumoraXXXXXX", temporary_root());
    if (mkdtemp(folder) == NULL)
        return -1;
    int keep[2];
    int ready[2];
    if (pipe2(keep, O_CLOEXEC) != 0 || pipe2(ready, O_CLOEXEC) != 0)
        fail_errno("pipe");
    pid_t server = fork();
    if (server < 0)
        fail_errno("fork");
    if (server == 0) {
        close(keep[1]);
        close(ready[0]);
        // The server outlives the process that started it by as little as it can;
        // it must not end with that process's terminal signals either.
        setsid();
        char answer = 'n';
        sqfs_ll* image_fs = sqfs_ll_open(image, (size_t)offset);
        char* arguments[] = {"lumora-appimage", "-o", "ro,nodev,nosuid", NULL};
        struct fuse_args fuse_arguments = FUSE_ARGS_INIT(3, arguments);
        sqfs_ll_chan channel;
        if (image_fs != NULL && sqfs_ll_mount(&channel, folder, &fuse_arguments, &image_operations,
                                              sizeof image_operations, image_fs) == SQFS_OK) {
            answer = 'y';
            write_whole(ready[1], &answer, 1);
            close(ready[1]);
            // Whoever reads the program's output sees its end with the program's.
            int nothing = open("/dev/null", O_RDWR);
            if (nothing >= 0) {
                dup2(nothing, STDIN_FILENO);
                dup2(nothing, STDOUT_FILENO);
                dup2(nothing, STDERR_FILENO);
                close(nothing);
            }
            serve_mount(&channel, keep[0]);
            sqfs_ll_unmount(&channel, folder);
            rmdir(folder);
            _exit(0);
        }
        write_whole(ready[1], &answer, 1);
        _exit(1);
    }
    close(keep[0]);
    close(ready[1]);
    char answer = 'n';
    while (read(ready[0], &answer, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    if (answer != 'y') {
        waitpid(server, NULL, 0);
        rmdir(folder);
        close(keep[1]);
        return -1;
    }
    // Not closed on exec: AppRun and what it starts hold the mount.
    fcntl(keep[1], F_SETFD, 0);
    return keep[1];
}

static void usage(void) {
    printf(
        "A type-2 AppImage. Options for the runtime (the application gets all others):\n"
        "  --appimage-extract           extract the image into ./squashfs-root\n"
        "  --appimage-extract-and-run   extract into a temporary folder and run from there\n"
        "  --appimage-mount             mount the image, print its folder, wait until ended\n"
        "  --appimage-offset            print the image's offset in this file\n"
        "  --appimage-version           print the runtime's version\n"
        "Without FUSE the image is extracted and run; APPIMAGE_EXTRACT_AND_RUN=1 asks for it.\n");
}

int main(int argc, char** argv) {
    char image[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", image, sizeof image - 1);
    if (length <= 0)
        fail_errno("cannot find this file");
    image[length] = '\0';
    off_t offset = image_offset(image);

    const char* option = argc > 1 && strncmp(argv[1], "--appimage-", 11) == 0 ? argv[1] : NULL;
    if (option != NULL) {
        // The options leave the application's arguments as they were given.
        argv[1] = argv[0];
        --argc;
        ++argv;
        if (strcmp(option, "--appimage-offset") == 0) {
            printf("%lld\n", (long long)offset);
            return 0;
        }
        if (strcmp(option, "--appimage-help") == 0) {
            usage();
            return 0;
        }
        if (strcmp(option, "--appimage-version") == 0) {
            printf("Lumora AppImage runtime " RUNTIME_VERSION "\n");
            return 0;
        }
        if (strcmp(option, "--appimage-extract") == 0) {
            if (mkdir("squashfs-root", 0755) != 0 && errno != EEXIST)
                fail_errno("squashfs-root");
            if (!extract_image(image, offset, "squashfs-root"))
                fail("cannot extract the image");
            return 0;
        }
        if (strcmp(option, "--appimage-extract-and-run") == 0)
            return extract_and_run(image, offset, argc, argv);
        if (strcmp(option, "--appimage-mount") == 0) {
            char folder[PATH_MAX];
            int keep = mount_image(image, offset, folder, sizeof folder);
            if (keep < 0)
                fail("cannot mount the image (is FUSE there?)");
            printf("%s\n", folder);
            fflush(stdout);
            pause();
            return 0;
        }
        fprintf(stderr, "AppImage runtime: unknown option %s (see --appimage-help)\n", option);
        return 127;
    }

    const char* asked = getenv("APPIMAGE_EXTRACT_AND_RUN");
    if (asked == NULL || strcmp(asked, "1") != 0) {
        char folder[PATH_MAX];
        if (mount_image(image, offset, folder, sizeof folder) >= 0) {
            set_environment(image, folder, argv[0]);
            exec_app_run(folder, argc, argv);
        }
    }
    return extract_and_run(image, offset, argc, argv);
}
