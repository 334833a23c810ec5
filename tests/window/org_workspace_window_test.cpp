#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "two_people.hpp"

namespace lumora::testing {
namespace {

std::string quoted(const std::string& text) {
    return nlohmann::json(text).dump();
}

class OrgWorkspace : public TwoPeople {
  protected:
    void TearDown() override {
        std::filesystem::path artefacts = LUMORA_ARTIFACT_DIR;
        EXPECT_TRUE(capture_screen(alice_.screen(), artefacts / "org-workspace-alice.png"));
        EXPECT_TRUE(capture_screen(bob_.screen(), artefacts / "org-workspace-bob.png"));
    }

    // The id of the channel message whose text is `text`, once it is shown.
    static std::string message_id(ProgramWindow& window, const std::string& text) {
        auto& driver = window.driver();
        const std::string find =
            "const row = [...document.querySelectorAll('.org-message-list .org-message')].find(m "
            "=> m.querySelector('.org-message-text')?.textContent === " +
            quoted(text) + "); return row ? row.dataset.message : null";
        EXPECT_TRUE(driver.wait_until("return (() => {" + find + "})() !== null", 20));
        auto id = driver.execute(find);
        return id.is_string() ? id.get<std::string>() : std::string();
    }

    // Rests the pointer on the message, which shows its actions, and presses one.
    static void message_action(ProgramWindow& window, const std::string& id,
                               const std::string& action) {
        auto& driver = window.driver();
        driver.click(driver.element(".org-message[data-message='" + id + "'] .org-message-time"));
        driver.click(driver.element(".org-message[data-message='" + id + "'] button[title='" +
                                    action + "']"));
    }
};

TEST_F(OrgWorkspace, AnInvitedColleagueAnswersInAThreadReactsAndMovesATaskLive) {
    alice_.create_identity("Алиса");
    bob_.create_identity("Борис");
    ASSERT_TRUE(alice_.shows_main_page());
    ASSERT_TRUE(bob_.shows_main_page());
    ASSERT_TRUE(connected(alice_));
    ASSERT_TRUE(connected(bob_));
    auto& a = alice_.driver();
    auto& b = bob_.driver();

    // Alice creates the organisation and opens it from the rail.
    a.click(a.element("button[title='Создать или вступить в организацию']", 20));
    a.type(a.element("[role=dialog] input[placeholder='Название организации']"),
           std::string("Контора") + enter_key);
    a.click(a.element(".rail-org-button[title='Контора']", 20));
    ASSERT_TRUE(a.wait_until(shows_selector_with(".org-sidebar-name", "Контора"), 20));

    // She makes an invitation for a member in the people pane.
    a.click(a.element(".org-section-button[data-view=people]"));
    EXPECT_TRUE(alice_.shows_text("Алиса (вы)", 20));
    a.click(a.button("+ Пригласить"));
    a.click(a.element(".org-invite-panel .btn-primary"));
    ASSERT_TRUE(a.wait_until(
        "return (document.querySelector('.org-invite-token input')?.value ?? '') !== ''", 20));
    const std::string token =
        a.execute("return document.querySelector('.org-invite-token input').value")
            .get<std::string>();

    // Bob joins with the token, with spaces around it as a paste may bring.
    b.click(b.element("button[title='Создать или вступить в организацию']", 20));
    b.click(b.button("Вступить"));
    b.type(b.element("[role=dialog] input[placeholder='Токен приглашения']"),
           "  " + token + "  " + enter_key);
    b.click(b.element(".rail-org-button[title='Контора']", 20));
    ASSERT_TRUE(b.wait_until(shows_selector_with(".org-sidebar-role", "member"), 20));

    // Both see the team and open its channel.
    ASSERT_NO_FATAL_FAILURE(open_general_channel(alice_));
    ASSERT_NO_FATAL_FAILURE(open_general_channel(bob_));

    // Alice writes; Bob sees it and, while he types, Alice sees him typing.
    a.type(a.element("textarea[placeholder='Сообщение в #general']"),
           std::string("Привет из Конторы") + enter_key);
    const std::string alice_message = message_id(alice_, "Привет из Конторы");
    ASSERT_FALSE(alice_message.empty());
    ASSERT_EQ(message_id(bob_, "Привет из Конторы"), alice_message);
    b.type(b.element("textarea[placeholder='Сообщение в #general']"), "Сейчас");
    EXPECT_TRUE(a.wait_until(shows_selector_with(".org-typing-line", "Борис печатает…"), 20));

    // Alice opens the thread of her message; Bob answers in it and reacts.
    ASSERT_NO_FATAL_FAILURE(message_action(alice_, alice_message, "Тред"));
    EXPECT_TRUE(alice_.shows_text("Ответов пока нет", 20));
    ASSERT_NO_FATAL_FAILURE(message_action(bob_, alice_message, "Тред"));
    b.type(b.element(".org-thread textarea[placeholder='Ответить в треде']", 20),
           std::string("Отвечаю в треде") + enter_key);
    EXPECT_TRUE(b.wait_until(shows_selector_with(".org-thread-replies", "Отвечаю в треде"), 20));
    ASSERT_NO_FATAL_FAILURE(message_action(bob_, alice_message, "Реакция"));
    b.click(b.element(".org-emoji-picker button"));

    // Alice sees both without reloading anything.
    EXPECT_TRUE(a.wait_until(shows_selector_with(".org-thread-replies", "Отвечаю в треде"), 20));
    EXPECT_TRUE(
        a.wait_until(shows_selector_with(
                         ".org-message[data-message='" + alice_message + "'] .org-reaction", "👍 1"),
                     20));
    // The reaction is Bob's: on Alice's side it is not marked as her own.
    EXPECT_EQ(a.execute("return document.querySelector(\".org-message[data-message='" +
                        alice_message + "'] .org-reaction.mine\") === null"),
              true);

    // Alice puts a task on the channel's board; Bob moves it on and she sees it move.
    a.click(a.element(".org-channel-tabs [role=tab]:nth-child(2)"));
    a.click(a.button("+ Новая задача", 20));
    a.type(a.element("input[placeholder='Название задачи *']"),
           std::string("Покрасить забор") + enter_key);
    ASSERT_TRUE(
        a.wait_until(shows_selector_with("[data-status=todo] .task-card", "Покрасить забор"), 20));
    b.click(b.element(".org-channel-tabs [role=tab]:nth-child(2)"));
    b.click(b.element(".task-card", 20));
    b.click(b.button("В работе →"));
    EXPECT_TRUE(a.wait_until(
        shows_selector_with("[data-status=in_progress] .task-card", "Покрасить забор"), 20));
}

}  // namespace
}  // namespace lumora::testing
