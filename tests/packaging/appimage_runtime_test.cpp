#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/eventually.hpp"
#include "support/file_text.hpp"
#include "support/temp_dir.hpp"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;

struct Finished {
    int status = -1;
    std::string output;  // standard output and error
};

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
        if (line.starts_with(name + "=")) {
            return line.substr(name.size() + 1);
        }
    }
    return "<not reported>";
}

// A bundle of a small application folder: AppRun prints its arguments, the
// runtime's variables and its folder's note, and ends with status 7.
class SmallBundle {
  public:
    SmallBundle() {
        auto app = folder_.path() / "AppDir";
        fs::create_directories(app / "usr/share");
        std::ofstream(app / "usr/share/note.txt") << "from the image\n";
        std::ofstream(app / "AppRun") << R"sh(#!/bin/sh
for argument in "$@"; do echo "ARG=$argument"; done
echo "APPIMAGE=$APPIMAGE"
echo "APPDIR=$APPDIR"
echo "ARGV0=$ARGV0"
echo "OWD=$OWD"
echo "NOTE=$(cat "$APPDIR/usr/share/note.txt")"
exit 7
)sh";
        fs::permissions(app / "AppRun", fs::perms(0755));
        fs::create_symlink("usr/share/note.txt", app / "note-link");
        image_ = folder_.path() / "Small.AppImage";
        auto made = run_shell("mksquashfs " + app.string() + " " + folder_.file("image") +
                              " -root-owned -noappend -quiet -no-progress -comp zstd && cat " +
                              LUMORA_APPIMAGE_RUNTIME " " + folder_.file("image") + " > " +
                              image_.string() + " && chmod 755 " + image_.string());
        EXPECT_EQ(made.status, 0) << made.output;
    }

    const fs::path& image() const { return image_; }
    const fs::path& folder() const { return folder_.path(); }

  private:
    TempDir folder_;
    fs::path image_;
};

bool fuse_usable() {
    return ::access("/dev/fuse", R_OK | W_OK) == 0 &&
           (::geteuid() == 0 || ::access("/usr/bin/fusermount3", X_OK) == 0);
}

struct RunMode {
    const char* name;
    const char* prefix;  // what the command line starts with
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

TEST(AppImageRuntimeOptions, ExtractsTheTreeWithItsModesAndLinks) {
    SmallBundle bundle;
    auto finished = run_shell("cd " + bundle.folder().string() + " && " + bundle.image().string() +
                              " --appimage-extract");
    ASSERT_EQ(finished.status, 0) << finished.output;
    auto root = bundle.folder() / "squashfs-root";
    EXPECT_EQ(read_file(root / "usr/share/note.txt"), "from the image\n");
    EXPECT_EQ(fs::status(root / "AppRun").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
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
