#include "shell/updater_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_app.hpp"

namespace lumora {
namespace {

// Only a bundle the shell's updater downloaded and verified is ever installed: a
// shell that downloaded none has nothing to give, whatever lies in the home or the
// temporary folder.
TEST(FixUpdatePermissions, WithoutAVerifiedDownloadInstallsNothing) {
    testing::TestAppOptions options;
    register_updater_commands(options.commands);
    testing::TestApp test(std::move(options));
    test.register_state();
    std::filesystem::create_directories(test.file(".local/bin"));
    auto answer = test.call("fix_update_permissions");
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, "Скачанный файл обновления не найден");
    EXPECT_TRUE(std::filesystem::is_empty(test.file(".local/bin")));
}

}  // namespace
}  // namespace lumora
