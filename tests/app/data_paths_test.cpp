/*
 * Fixes where the data folder, the database and the key file are placed, as chosen from the
 * variables of a FixedEnvironment instead of the process's own. Resolving the data folder or the
 * key file's path also creates the folders, so the tests point the variables into a temporary
 * folder and check that the directories exist.
 */
#include "app/data_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scoped_umask.hpp"
#include "support/temp_dir.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;

TEST(DataPaths, DataFolderFollowsXdgDataHomeThenHomeThenTheCurrentFolder) {
    testing::TempDir dir;
    const std::string home = dir.file("home");
    const std::string xdg = dir.file("xdg");
    struct Case {
        std::map<std::string, std::string> variables;
        std::string folder;
    };
    // A relative or empty XDG_DATA_HOME is passed over as if it were unset, and HOME decides.
    // Without either variable the result is the current folder itself, with no application name
    // added.
    const Case cases[] = {
        {{{"XDG_DATA_HOME", xdg}, {"HOME", home}}, xdg + "/app.lumora.messenger"},
        {{{"HOME", home}}, home + "/.local/share/app.lumora.messenger"},
        {{{"XDG_DATA_HOME", "relative"}, {"HOME", home}},
         home + "/.local/share/app.lumora.messenger"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", home}}, home + "/.local/share/app.lumora.messenger"},
        {{}, "."},
    };
    for (const auto& c : cases) {
        FixedEnvironment environment(c.variables);
        EXPECT_EQ(resolve_data_folder(environment, "app.lumora.messenger"), c.folder);
        EXPECT_TRUE(fs::is_directory(c.folder)) << c.folder;
    }
}

TEST(DataPaths, TheDataFolderIsTheOwnersAloneWhateverTheUmask) {
    testing::TempDir dir;
    // Under this umask a folder made with the usual mode comes out as 0755 (0777 without 022), so
    // finding 0700 shows that the mode is set on purpose.
    testing::ScopedUmask umask(022);
    FixedEnvironment environment({{"HOME", dir.file("home")}});
    const fs::path folder = resolve_data_folder(environment, "app.lumora.messenger");
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    // The parents are ordinary folders of the home.
    EXPECT_EQ(fs::status(folder.parent_path()).permissions() & fs::perms::others_read,
              fs::perms::others_read);
}

TEST(DataPaths, DatabasePathFallsBackToTheBareNameWhenNotUtf8) {
    EXPECT_EQ(database_path("/data/app.lumora.messenger"),
              "/data/app.lumora.messenger/lumoramsg.db");
    // The bytes ff and fe occur in no valid UTF-8 text. The folder is then dropped and the bare
    // name is relative to the current folder.
    EXPECT_EQ(database_path("/data/\xff\xfe"), "lumoramsg.db");
}

TEST(DataPaths, KeyFileLivesUnderAppDataThenHomeWhenValidUtf8) {
    testing::TempDir dir;
    const std::string appdata = dir.file("appdata");
    const std::string home = dir.file("home");
    struct Case {
        std::map<std::string, std::string> variables;
        std::string path;
    };
    // A value that is not UTF-8 counts as absent: a bad APPDATA leads on to HOME, and a bad HOME
    // to the current folder.
    const Case cases[] = {
        {{{"APPDATA", appdata}, {"HOME", home}}, appdata + "/Lumora/key.dat"},
        {{{"HOME", home}}, home + "/Lumora/key.dat"},
        {{{"APPDATA", "\xff"}, {"HOME", home}}, home + "/Lumora/key.dat"},
        {{{"HOME", dir.file("\xfe")}}, "./Lumora/key.dat"},
        {{}, "./Lumora/key.dat"},
    };
    for (const auto& c : cases) {
        FixedEnvironment environment(c.variables);
        EXPECT_EQ(key_file_path(environment), c.path);
        EXPECT_TRUE(fs::is_directory(fs::path(c.path).parent_path())) << c.path;
    }
    // The last two cases create their folder in the working directory, which TempDir does not
    // clean up.
    fs::remove_all("Lumora");
}

}  // namespace
}  // namespace lumora
