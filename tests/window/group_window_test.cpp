#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "devserver/dev_server.hpp"
#include "program_window.hpp"
#include "service_on_build_port.hpp"
#include "support/temp_dir.hpp"

namespace lumora::testing {
namespace {

// Three people, each with the program in a desktop session of their own, and
// one service: Alice makes a group of Boris and Vera and writes into it.
class GroupChat : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(alice_.booted());
        ASSERT_TRUE(boris_.booted());
        ASSERT_TRUE(vera_.booted());
    }

    void TearDown() override {
        std::filesystem::path artefacts = LUMORA_ARTIFACT_DIR;
        EXPECT_TRUE(capture_screen(alice_.screen(), artefacts / "group-alice.png"));
        EXPECT_TRUE(capture_screen(boris_.screen(), artefacts / "group-boris.png"));
        EXPECT_TRUE(capture_screen(vera_.screen(), artefacts / "group-vera.png"));
    }

    // The requester asks through the service, the peer accepts in the request
    // dialog, and the service tells the requester: both sidebars list the other.
    static void become_contacts(ProgramWindow& requester, const std::string& requester_key,
                                ProgramWindow& peer, const std::string& peer_key) {
        ASSERT_TRUE(requester.invoke("send_contact_request", {{"recipientPk", peer_key}})["ok"]);
        auto& driver = peer.driver();
        driver.click(driver.element(".request-banner", 20));
        driver.click(driver.button("Принять"));
        driver.element("[data-contact='" + requester_key + "']", 20);
        requester.driver().element("[data-contact='" + peer_key + "']", 20);
    }

    // Whether the window, in its direct chat with the peer, shows a bubble of theirs
    // with the text.
    static bool shows_their_text(ProgramWindow& window, const std::string& peer_key,
                                 const std::string& text) {
        auto& driver = window.driver();
        driver.click(driver.element("[data-contact='" + peer_key + "']", 20));
        return driver.wait_until(
            "return [...document.querySelectorAll('.chat-bubble.theirs .bubble-text')].some(b => "
            "b.textContent === " +
                quoted(text) + ")",
            20);
    }

    devserver::DevServer service_{service_on_build_port()};
    TempDir scratch_a_, scratch_b_, scratch_c_;
    ProgramWindow alice_ = ProgramWindow::in_own_session(scratch_a_.path());
    ProgramWindow boris_ = ProgramWindow::in_own_session(scratch_b_.path());
    ProgramWindow vera_ = ProgramWindow::in_own_session(scratch_c_.path());
};

TEST_F(GroupChat, AGroupMessageReachesEveryMemberAsADirectMessageFromItsAuthor) {
    auto alice_key = alice_.create_identity("Алиса");
    auto boris_key = boris_.create_identity("Борис");
    auto vera_key = vera_.create_identity("Вера");
    for (auto* window : {&alice_, &boris_, &vera_}) {
        ASSERT_TRUE(window->shows_main_page());
        ASSERT_TRUE(window->connected_to_service());
    }
    become_contacts(alice_, alice_key, boris_, boris_key);
    become_contacts(alice_, alice_key, vera_, vera_key);

    // Alice makes the group in its dialog, choosing both contacts.
    auto& a = alice_.driver();
    a.click(a.button("+ Группа"));
    alice_.replace_field_text("input[placeholder='Например: Рабочая группа']", "Лесной совет");
    a.click(a.element("[data-member='" + boris_key + "']"));
    a.click(a.element("[data-member='" + vera_key + "']"));
    ASSERT_TRUE(alice_.shows_text("Участники (2 выбрано)"));
    a.click(a.button("Создать"));
    ASSERT_TRUE(alice_.shows_text("✅ Группа создана!"));
    auto group_row = a.element("[data-group] .row-name", 10);
    EXPECT_EQ(a.text(group_row), "Лесной совет");

    // Opened, the group shows its name and members in the header.
    a.click(a.element("[data-group]"));
    ASSERT_TRUE(a.wait_until(
        "return document.querySelector('.chat-title')?.textContent === 'Лесной совет' && "
        "document.querySelector('.chat-subtitle')?.textContent === '3 участн.'"));
    const std::string text = "Собрание у старого дуба в полночь";
    alice_.replace_field_text("textarea[placeholder='Сообщение']", text);
    a.type(a.element("textarea[placeholder='Сообщение']"), enter_key);

    // Members are not told of a group: each gets a direct message from Alice.
    EXPECT_TRUE(shows_their_text(boris_, alice_key, text));
    EXPECT_TRUE(shows_their_text(vera_, alice_key, text));
    for (auto* member : {&boris_, &vera_}) {
        auto chats = member->invoke("get_chats")["value"];
        EXPECT_TRUE(std::none_of(chats.begin(), chats.end(), [](const nlohmann::json& chat) {
            return chat["chat_type"] == "group";
        })) << chats.dump();
    }

    // Alice's group chat holds the one message, sent once both copies were accepted.
    EXPECT_TRUE(a.wait_until(
        "const mine = [...document.querySelectorAll('.chat-bubble.mine')];"
        "return mine.length === 1 && mine[0].querySelector('.bubble-text')?.textContent === " +
            quoted(text) +
            " && "
            "!!mine[0].querySelector('.bubble-tick.sent, .bubble-tick.delivered, "
            ".bubble-tick.read')",
        20));
    auto sent = alice_.invoke("get_outbox", {{"status", "sent"}, {"limit", 50}})["value"];
    std::set<std::string> copies;
    for (const auto& row : sent) {
        copies.insert(row["target"].get<std::string>());
    }
    EXPECT_EQ(copies, (std::set<std::string>{boris_key, vera_key})) << sent.dump();
}

}  // namespace
}  // namespace lumora::testing
