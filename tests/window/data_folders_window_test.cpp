#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "program_window.hpp"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;

fs::path from_variable(const char* name) {
    return fs::path(std::getenv(name));
}

// WebKit's folders of the program's file name, as an earlier build left them.
class DataFolders : public ::testing::Test {
  protected:
    DataFolders() {
        for (const auto& base : {old_data_, old_cache_}) {
            fs::create_directories(base / "kept");
            std::ofstream(base / "kept" / "marker") << "earlier";
        }
    }

    const fs::path data_ = from_variable("XDG_DATA_HOME") / "app.lumora.messenger" / "webkit";
    const fs::path cache_ = from_variable("XDG_CACHE_HOME") / "app.lumora.messenger" / "webkit";
    const fs::path old_data_ = from_variable("XDG_DATA_HOME") / "lumora";
    const fs::path old_cache_ = from_variable("XDG_CACHE_HOME") / "lumora";
};

TEST_F(DataFolders, TheWebViewKeepsItsDataUnderTheIdentifierAndMovesTheOldFoldersOnce) {
    ProgramWindow window;
    ASSERT_TRUE(window.booted());
    EXPECT_TRUE(fs::exists(data_ / "kept" / "marker"));
    EXPECT_TRUE(fs::exists(cache_ / "kept" / "marker"));
    EXPECT_FALSE(fs::exists(old_data_));
    EXPECT_FALSE(fs::exists(old_cache_));
    // What the page stores lands in the new place.
    window.driver().execute("localStorage.setItem('probe', 'x')");
    // WebKit writes it on a timer of its own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(data_ / "localstorage") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(data_ / "localstorage"));
    EXPECT_FALSE(fs::exists(old_data_));
}

}  // namespace
}  // namespace lumora::testing
