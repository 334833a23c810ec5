/*
 * Builds a real AppImage from a small folder, runs it through the shell or by fork and exec, and
 * judges the runtime by exit status, printed text and what is left on disk. SmallBundle packs the
 * folder and appends it to the runtime; its AppRun script reports what it was given as NAME=value
 * lines, which run_shell collects and reported picks apart. Tests that mount the image are skipped
 * where fuse_usable says no, while the extracting modes run everywhere.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "support/eventually.hpp"
#include "support/file_text.hpp"
#include "support/temp_dir.hpp"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;

struct Finished {
    // Stays -1 when the shell could not be started or did not exit normally.
    int status = -1;
    std::string output;  // standard output and error
};

// The redirect is added at the end of the command, so in "cd folder && program" it belongs to the
// program. Output is read to its end before pclose waits, as a child blocked on a full pipe would
// never exit.
Finished run_shell(const std::string& command) {
    Finished finished;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return finished;
    }
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
        finished.output.append(buffer, got);
    }
    int status = ::pclose(pipe);
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

// The value of NAME=value among the output's lines.
std::string reported(const std::string& output, const std::string& name) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // The "=" is part of the match, so asking for ARG does not find the ARGV0 line. The first
        // match wins, and a variable printed empty gives "", unlike one that was not printed.
        if (line.starts_with(name + "=")) {
            return line.substr(name.size() + 1);
        }
    }
    return "<not reported>";
}

// AppRun prints its arguments, the runtime's variables and its folder's note,
// and ends with status 7.
constexpr const char* reporting_app_run = R"sh(#!/bin/sh
for argument in "$@"; do echo "ARG=$argument"; done
echo "APPIMAGE=$APPIMAGE"
echo "APPDIR=$APPDIR"
echo "ARGV0=$ARGV0"
echo "OWD=$OWD"
echo "NOTE=$(cat "$APPDIR/usr/share/note.txt")"
exit 7
)sh";

// A bundle of a small application folder with a note and the given AppRun.
class SmallBundle {
  public:
    explicit SmallBundle(const std::string& app_run = reporting_app_run) {
        auto app = folder_.path() / "AppDir";
        fs::create_directories(app / "usr/share");
        std::ofstream(app / "usr/share/note.txt") << "from the image\n";
        // Bytes that do not compress, so that reading them asks the mount again and again.
        std::ofstream data(app / "usr/share/data.bin", std::ios::binary);
        // A fixed seed gives the same bytes in every run. The loop writes 33554432 / 4 = 8388608
        // words of four bytes, 32 MiB in all.
        std::mt19937 bytes(7);
        for (int i = 0; i < (32 << 20) / 4; ++i) {
            const auto word = static_cast<std::uint32_t>(bytes());
            data.write(reinterpret_cast<const char*>(&word), sizeof word);
        }
        // Flushes the last buffered bytes before mksquashfs reads the file. The streams around it
        // are temporaries, which close at the end of their statement.
        data.close();
        std::ofstream(app / "AppRun") << app_run;
        fs::permissions(app / "AppRun", fs::perms(0755));
        fs::create_symlink("usr/share/note.txt", app / "note-link");
        image_ = folder_.path() / "Small.AppImage";
        // The runtime comes first and the image right behind it, so the image starts at an offset
        // equal to the runtime's size, which the offset test relies on.
        auto made = run_shell("mksquashfs " + app.string() + " " + folder_.file("image") +
                              " -root-owned -noappend -quiet -no-progress -comp zstd && cat " +
                              LUMORA_APPIMAGE_RUNTIME " " + folder_.file("image") + " > " +
                              image_.string() + " && chmod 755 " + image_.string());
        // A constructor cannot use ASSERT, so a failed build is recorded here and the test carries
        // on with whatever file there is.
        EXPECT_EQ(made.status, 0) << made.output;
    }

    const fs::path& image() const { return image_; }
    const fs::path& folder() const { return folder_.path(); }

  private:
    TempDir folder_;
    fs::path image_;
};

// Mounting needs the device itself and either root or the fusermount3 helper, through which other
// users mount.
bool fuse_usable() {
    return ::access("/dev/fuse", R_OK | W_OK) == 0 &&
           (::geteuid() == 0 || ::access("/usr/bin/fusermount3", X_OK) == 0);
}

struct RunMode {
    // Ends up in the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* prefix;  // what the command line starts with
    // A part of the path expected in APPDIR, which tells a mount from an extracted folder.
    const char* folder_pattern;
    bool needs_fuse;
};

class AppImageRuntime : public ::testing::TestWithParam<RunMode> {};

TEST_P(AppImageRuntime, RunsAppRunWithTheArgumentsAndTheBundlesVariables) {
    const auto& mode = GetParam();
    if (mode.needs_fuse && !fuse_usable()) {
        GTEST_SKIP() << "no usable FUSE on this machine";
    }
    SmallBundle bundle;
    // The prefix stands right before the image path. In the last mode sh takes that path as $0 and
    // the arguments as "$@", so the runtime gets its option first and then one, 'two words' and
    // --three.
    auto finished = run_shell("cd " + bundle.folder().string() + " && " + mode.prefix + " " +
                              bundle.image().string() + " one 'two words' --three");
    EXPECT_EQ(finished.status, 7) << finished.output;
    EXPECT_NE(finished.output.find("ARG=one\nARG=two words\nARG=--three\nAPPIMAGE="),
              std::string::npos)
        << finished.output;
    EXPECT_EQ(reported(finished.output, "APPIMAGE"), bundle.image().string());
    EXPECT_EQ(reported(finished.output, "ARGV0"), bundle.image().string());
    EXPECT_EQ(reported(finished.output, "OWD"), bundle.folder().string());
    EXPECT_EQ(reported(finished.output, "NOTE"), "from the image");
    auto folder = reported(finished.output, "APPDIR");
    // This also catches a missing APPDIR: the text "<not reported>" holds no pattern, though as a
    // path it would count as gone below.
    EXPECT_NE(folder.find(mode.folder_pattern), std::string::npos) << folder;
    // Unmounted or removed once AppRun has ended (the mount's server ends just after).
    EXPECT_TRUE(eventually([&] { return !fs::exists(folder); })) << folder;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, AppImageRuntime,
    ::testing::Values(
        RunMode{"Mounted", "", "/.mount_Lumora", true},
        RunMode{"ExtractedWhenAsked", "APPIMAGE_EXTRACT_AND_RUN=1", "/appimage_extracted_", false},
        RunMode{"ExtractedByOption", "sh -c '\"$0\" --appimage-extract-and-run \"$@\"'",
                "/appimage_extracted_", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The mount's server ends with the application also when the application is
// killed in the middle of reading from it: a read it had asked for is then taken
// back, which left the server waiting for the next request for ever.
TEST(AppImageRuntimeMount, GoesWithAnApplicationKilledWhileItReads) {
    if (!fuse_usable()) {
        GTEST_SKIP() << "no usable FUSE on this machine";
    }
    // The path is written under another name and then renamed, so the waiting test never reads a
    // half-written file. The endless cat keeps reads going until the kill.
    SmallBundle bundle(R"sh(#!/bin/sh
echo "$APPDIR" > "$OWD/folder.new" && mv "$OWD/folder.new" "$OWD/folder"
while :; do cat "$APPDIR/usr/share/data.bin" > /dev/null; done
)sh");
    const auto told = bundle.folder() / "folder";
    // The kill meets a read in flight only now and then: several tries.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const pid_t application = ::fork();
        ASSERT_GE(application, 0);
        // The child leads a session and process group of its own, so the kill of -application
        // reaches the processes in that group and not the test. If exec fails, _exit ends the
        // child before it can run on as a second copy of the test.
        if (application == 0) {
            ::setsid();
            if (::chdir(bundle.folder().c_str()) == 0) {
                ::execl(bundle.image().c_str(), bundle.image().c_str(), nullptr);
            }
            ::_exit(127);
        }
        ASSERT_TRUE(eventually([&] { return fs::exists(told); })) << attempt;
        auto folder = read_file(told);
        // Removed so that the next try waits for its own application's path, not this one's.
        fs::remove(told);
        folder.erase(folder.find_last_not_of('\n') + 1);
        // The delay grows from 100 ms to 100 + 17 * 19 = 423 ms, so the kills fall at different
        // points of the reading.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + 17 * attempt));
        ::kill(-application, SIGKILL);
        ::waitpid(application, nullptr, 0);
        // While the mount is being taken down, a look at it may fail: not gone yet.
        const bool gone = eventually([&] {
            std::error_code unreadable;
            // exists gives false both for a missing path and for one it cannot examine; the second
            // also sets the error code, so only false without an error counts as gone.
            return !fs::exists(folder, unreadable) && !unreadable;
        });
        EXPECT_TRUE(gone) << "the mount on " << folder << " stayed after try " << attempt;
    }
}

TEST(AppImageRuntimeOptions, ExtractsTheTreeWithItsModesAndLinks) {
    SmallBundle bundle;
    // The tree is unpacked into squashfs-root in the current folder, hence the cd into the
    // bundle's own one.
    auto finished = run_shell("cd " + bundle.folder().string() + " && " + bundle.image().string() +
                              " --appimage-extract");
    ASSERT_EQ(finished.status, 0) << finished.output;
    auto root = bundle.folder() / "squashfs-root";
    EXPECT_EQ(read_file(root / "usr/share/note.txt"), "from the image\n");
    EXPECT_EQ(fs::status(root / "AppRun").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    // read_symlink returns the stored target unresolved, so a copy of the note in the link's place
    // would fail here.
    EXPECT_EQ(fs::read_symlink(root / "note-link"), "usr/share/note.txt");
}

TEST(AppImageRuntimeOptions, TellsWhereTheImageStartsAndCarriesTheType2Mark) {
    SmallBundle bundle;
    auto finished = run_shell(bundle.image().string() + " --appimage-offset");
    ASSERT_EQ(finished.status, 0) << finished.output;
    EXPECT_EQ(finished.output, std::to_string(fs::file_size(LUMORA_APPIMAGE_RUNTIME)) + "\n");
    EXPECT_EQ(read_file(bundle.image()).substr(8, 3), std::string("AI\x02", 3));
}

TEST(AppImageRuntimeOptions, RefusesAnUnknownOptionAndAFileWithoutAnImage) {
    SmallBundle bundle;
    auto unknown = run_shell(bundle.image().string() + " --appimage-frobnicate");
    // The shell also answers 127 for a command it cannot find, so the message below is what shows
    // that the runtime ran and refused.
    EXPECT_EQ(unknown.status, 127);
    EXPECT_NE(unknown.output.find("unknown option --appimage-frobnicate"), std::string::npos)
        << unknown.output;
    auto bare = run_shell(LUMORA_APPIMAGE_RUNTIME);
    EXPECT_EQ(bare.status, 127);
    EXPECT_NE(bare.output.find("no squashfs image follows the runtime"), std::string::npos)
        << bare.output;
}

}  // namespace
}  // namespace lumora::testing
