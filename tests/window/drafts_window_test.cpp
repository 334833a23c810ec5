#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "program_window.hpp"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;

// The text as UTF-8 and as UTF-16 (little-endian), the two ways a store may
// keep an ASCII text.
std::vector<std::string> spellings(const std::string& ascii) {
    std::string wide;
    for (char c : ascii) {
        wide.push_back(c);
        wide.push_back('\0');
    }
    return {ascii, wide};
}

// The regular files under the folder that hold the text in either spelling.
std::vector<fs::path> files_holding(const fs::path& folder, const std::string& ascii) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; it != end; it.increment(error)) {
        if (error || !it->is_regular_file(error))
            continue;
        std::ifstream file(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), {});
        for (const auto& spelling : spellings(ascii)) {
            if (bytes.find(spelling) != std::string::npos) {
                found.push_back(it->path());
                break;
            }
        }
    }
    return found;
}

class Drafts : public ::testing::Test {
  protected:
    // A group of the user's alone, stored at once; answers its chat id.
    std::int64_t create_group(const std::string& name) {
        const auto created = window_.invoke(
            "create_group", {{"name", name}, {"memberPks", nlohmann::json::array()}});
        EXPECT_TRUE(created["ok"]) << created;
        const auto chats = window_.invoke("get_chats");
        for (const auto& chat : chats["value"]) {
            if (chat.value("group_name", nlohmann::json()) == name)
                return chat["id"].get<std::int64_t>();
        }
        ADD_FAILURE() << "no chat for the group " << name;
        return -1;
    }

    void open_chat(std::int64_t id, const std::string& name) {
        auto& driver = window_.driver();
        driver.click(driver.element("[data-group='" + std::to_string(id) + "']", 20));
        ASSERT_TRUE(driver.wait_until(
            "return document.querySelector('.chat-title')?.textContent === " + quoted(name)));
    }

    std::string composer_text() {
        return window_.driver()
            .execute("return document.querySelector(\"textarea[placeholder='Сообщение']\").value")
            .get<std::string>();
    }

    const fs::path home_ = std::getenv("HOME");
    const fs::path web_data_ =
        fs::path(std::getenv("XDG_DATA_HOME")) / "app.lumora.messenger" / "webkit";
    ProgramWindow window_;
};

TEST_F(Drafts, AnUnsentTextIsKeptEncryptedAndComesBackAfterASwitch) {
    ASSERT_TRUE(window_.booted());
    window_.create_identity("Медведь");
    ASSERT_TRUE(window_.shows_main_page());
    const auto first = create_group("Первая");
    const auto second = create_group("Вторая");
    // The sidebar lists chats as it loads them, at start.
    window_.driver().execute("location.reload(); return null");
    ASSERT_TRUE(window_.booted());

    const std::string unsent = "unsent draft 5c1e";
    open_chat(first, "Первая");
    window_.replace_field_text("textarea[placeholder='Сообщение']", unsent + " — черновик");
    open_chat(second, "Вторая");
    EXPECT_EQ(composer_text(), "");
    EXPECT_EQ(window_.invoke("get_draft", {{"chatId", first}})["value"], unsent + " — черновик");

    // WebKit writes local storage on a timer of its own: once a text stored
    // after the switch is on disk, so would be a draft kept there.
    const std::string probe = "flushed probe 5c1e";
    window_.driver().execute("localStorage.setItem('probe', " + quoted(probe) + "); return null");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (files_holding(web_data_, probe).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_FALSE(files_holding(web_data_, probe).empty()) << "local storage never reached disk";
    for (const auto& file : files_holding(home_, unsent))
        ADD_FAILURE() << "the unsent text is in the clear in " << file;

    open_chat(first, "Первая");
    EXPECT_TRUE(window_.driver().wait_until(
        "return document.querySelector(\"textarea[placeholder='Сообщение']\").value === " +
        quoted(unsent + " — черновик")));
}

}  // namespace
}  // namespace lumora::testing
