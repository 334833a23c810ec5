#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "two_people.hpp"

namespace lumora::testing {
namespace {

// The chat pop-out beside the main window: each window runs a page of its own,
// and what one shows of a chat the other must show too.
class PopOutWindow : public TwoPeople {
  protected:
    // Opens the pop-out of the chat and answers the handles of the main window
    // and of the pop-out; the driver is left in the main window.
    static std::pair<std::string, std::string> pop_out(ProgramWindow& window,
                                                       std::int64_t chat_id) {
        auto& driver = window.driver();
        const std::string main = driver.window_handles().at(0);
        EXPECT_EQ(window.invoke("open_chat_window", {{"chatId", chat_id}})["ok"], true);
        std::vector<std::string> handles;
        for (int i = 0; i < 200 && handles.size() < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            handles = driver.window_handles();
        }
        EXPECT_EQ(handles.size(), 2u);
        for (const auto& handle : handles)
            if (handle != main)
                return {main, handle};
        return {main, main};
    }

    static std::int64_t chat_id_with(ProgramWindow& window, const std::string& peer) {
        const nlohmann::json chats = window.invoke("get_chats")["value"];
        for (const auto& chat : chats)
            if (chat.value("peer_key", nlohmann::json()) == peer)
                return chat["id"].get<std::int64_t>();
        return 0;
    }

    // The status dot of the open chat's header, whose class is the peer's status.
    static constexpr const char* peer_online_script =
        "return document.querySelector('.chat-header .chat-avatar-status')?.classList"
        ".contains('online') === true";
};

TEST_F(PopOutWindow, ShowsThePeerOnlineAndEachWindowShowsWhatTheOtherSends) {
    const auto [alice_key, bob_key] = meet();
    auto& a = alice_.driver();
    open_chat_with(alice_, bob_key, "Борис");
    alice_.send_text("первое");
    ASSERT_TRUE(a.wait_until(bubble_with_text("первое")));
    // A new status text of Bob's makes the service tell his contacts he is online.
    ASSERT_EQ(bob_.invoke("server_update_profile", {{"nickname", nullptr},
                                                    {"avatarUrl", nullptr},
                                                    {"statusText", "на связи"},
                                                    {"customId", nullptr}})["ok"],
              true);
    ASSERT_TRUE(a.wait_until(peer_online_script, 20));
    const std::int64_t chat_id = chat_id_with(alice_, bob_key);
    ASSERT_GT(chat_id, 0);

    const auto [main, pop] = pop_out(alice_, chat_id);
    a.switch_to_window(pop);
    ASSERT_TRUE(a.wait_until(
        "return document.querySelector('.chat-title')?.textContent.includes('Борис') === true",
        20));
    // Bob's presence came before this page listened; the standing state tells it.
    EXPECT_TRUE(a.wait_until(peer_online_script, 5))
        << a.execute("return document.querySelector('.chat-header')?.outerHTML ?? null");

    // Sent here, shown there at once (the main window's own reload is 30 s away),
    // and the other way round.
    alice_.send_text("из окна");
    ASSERT_TRUE(a.wait_until(bubble_with_text("из окна")));
    a.switch_to_window(main);
    EXPECT_TRUE(a.wait_until(bubble_with_text("из окна"), 5));
    alice_.send_text("из главного");
    ASSERT_TRUE(a.wait_until(bubble_with_text("из главного")));
    a.switch_to_window(pop);
    EXPECT_TRUE(a.wait_until(bubble_with_text("из главного"), 5));
    capture_both_screens("pop-out-chat");
}

TEST_F(PopOutWindow, AThemeAndSkinChosenInTheMainWindowReachThePopOutAtOnce) {
    alice_.create_identity("Алиса");
    ASSERT_TRUE(alice_.shows_main_page());
    auto& a = alice_.driver();
    // A pop-out of a chat that is not stored still runs the page with its look.
    const auto [main, pop] = pop_out(alice_, 7);
    a.switch_to_window(pop);
    ASSERT_TRUE(a.wait_until("return document.readyState === 'complete'"));
    const std::string theme_script = "return document.documentElement.getAttribute('data-theme')";
    ASSERT_TRUE(a.wait_until(std::string(theme_script) + " !== null"));
    const bool was_dark = a.execute(theme_script) == "dark";

    a.switch_to_window(main);
    a.click(a.element(".workspace-rail [aria-label='Настройки']"));
    a.click(a.button("⚙ Расширенные настройки ▼"));
    a.click(a.button(was_dark ? "Светлая" : "Тёмная"));
    a.click(a.element(".settings-skin[aria-pressed='false']"));
    const auto skin = a.execute("return document.documentElement.getAttribute('data-theme-skin')");
    ASSERT_TRUE(skin.is_string()) << skin;

    a.switch_to_window(pop);
    EXPECT_TRUE(
        a.wait_until(std::string(theme_script) + " === " + (was_dark ? "'light'" : "'dark'"), 5));
    EXPECT_TRUE(a.wait_until(
        "return document.documentElement.getAttribute('data-theme-skin') === " + skin.dump(), 5));
}

// Only the main window draws an incoming call: a call that rings while the user
// is in a pop-out, the main window closed to the tray, shows that window with it.
TEST_F(PopOutWindow, AnIncomingCallBringsTheMainWindowBackWithTheCall) {
    const auto [alice_key, bob_key] = meet();
    auto& a = alice_.driver();
    open_chat_with(alice_, bob_key, "Борис");
    alice_.send_text("позвони");
    ASSERT_TRUE(a.wait_until(bubble_with_text("позвони")));
    const auto [main, pop] = pop_out(alice_, chat_id_with(alice_, bob_key));
    ASSERT_EQ(alice_.invoke("plugin:window|close")["ok"], true);
    ASSERT_TRUE(a.wait_until("return document.visibilityState === 'hidden'"));
    a.switch_to_window(pop);
    ASSERT_TRUE(a.wait_until("return document.visibilityState === 'visible'"));

    open_chat_with(bob_, alice_key, "Алиса");
    auto& b = bob_.driver();
    b.click(b.element("button[title='Голосовой звонок']"));
    a.switch_to_window(main);
    EXPECT_TRUE(
        a.wait_until("return document.visibilityState === 'visible' && "
                     "!!document.querySelector('.call-overlay[data-phase=incoming]')",
                     20));
    capture_both_screens("pop-out-call");
}

}  // namespace
}  // namespace lumora::testing
