/*
 * Checks the folder and file name chosen for a download, with real files in a temporary folder
 * where the answer depends on what already exists there.
 */
#include "shell/download_destination.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"

namespace lumora {
namespace {

void touch(const std::filesystem::path& path) {
    std::ofstream(path) << "x";
}

TEST(DownloadDestination, NeverReplacesAnExistingFile) {
    testing::TempDir folder;
    EXPECT_EQ(download_destination(folder.path(), "photo.jpg"), folder.path() / "photo.jpg");
    // Taking the name just returned makes the next call count one further: photo.jpg, then photo
    // (1).jpg, then photo (2).jpg.
    touch(folder.path() / "photo.jpg");
    EXPECT_EQ(download_destination(folder.path(), "photo.jpg"), folder.path() / "photo (1).jpg");
    touch(folder.path() / "photo (1).jpg");
    EXPECT_EQ(download_destination(folder.path(), "photo.jpg"), folder.path() / "photo (2).jpg");
    // A name with no extension gets its number at the very end.
    touch(folder.path() / "notes");
    EXPECT_EQ(download_destination(folder.path(), "notes"), folder.path() / "notes (1)");
}

TEST(DownloadDestination, KeepsTheDownloadInsideTheFolder) {
    testing::TempDir folder;
    struct Case {
        std::string suggested;
        std::string expected;
    };
    // Only the last path segment survives, so ../../etc/passwd gives passwd; a suggestion such as
    // .. or a/ leaves no usable name and becomes download.
    for (const auto& c : {Case{"../../etc/passwd", "passwd"}, Case{"/tmp/x.txt", "x.txt"},
                          Case{"", "download"}, Case{"..", "download"}, Case{"a/", "download"}}) {
        EXPECT_EQ(download_destination(folder.path(), c.suggested), folder.path() / c.expected)
            << c.suggested;
    }
}

TEST(DownloadFolder, IsTheDesktopsNamedFolderOrDownloadsAtHome) {
    EXPECT_EQ(download_folder("/home/u/Загрузки", "/home/u"), "/home/u/Загрузки");
    EXPECT_EQ(download_folder(nullptr, "/home/u"), "/home/u/Downloads");
    EXPECT_EQ(download_folder("", "/home/u"), "/home/u/Downloads");
}

}  // namespace
}  // namespace lumora
