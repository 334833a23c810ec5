#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "two_people.hpp"

namespace lumora::testing {
namespace {

class OrgWorkspace : public TwoPeople {
  protected:
    void TearDown() override { capture_both_screens("org-workspace"); }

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

    // Alice makes the organisation "Контора" and invites Bob, who joins with the
    // token; both then open its channel "general".
    void join_one_organisation() {
        bob_key_ = onboard_both().second;
        ASSERT_FALSE(HasFailure());
        auto& a = alice_.driver();
        auto& b = bob_.driver();

        // Alice creates the organisation, which opens with its one team expanded.
        a.click(a.element("button[title='Создать или вступить в организацию']", 20));
        a.type(a.element("[role=dialog] input[placeholder='Название организации']"),
               std::string("Контора") + enter_key);
        ASSERT_TRUE(a.wait_until(shows_selector_with(".org-sidebar-name", "Контора"), 20));
        EXPECT_TRUE(a.wait_until(
            "return document.querySelector(\".org-team-row[title='General'] .org-team-toggle\")"
            "?.getAttribute('aria-expanded') === 'true'",
            20));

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
        // In the default window the copy button shows whole beside the token.
        EXPECT_EQ(a.execute("const button = document.querySelector('.org-invite-token button');"
                            "const box = button.getBoundingClientRect();"
                            "const pane = document.querySelector('.org-people')"
                            "  .getBoundingClientRect();"
                            "const hit = document.elementFromPoint(box.right - 2, box.top + "
                            "  box.height / 2);"
                            "return box.right <= pane.right && box.right <= innerWidth && "
                            "  button.scrollWidth <= button.clientWidth && "
                            "  (hit === button || button.contains(hit))"),
                  true);
        EXPECT_TRUE(alice_.shows_text("Контора · 1 чел.", 20));

        // Bob joins with the token, with spaces around it as a paste may bring.
        b.click(b.element("button[title='Создать или вступить в организацию']", 20));
        b.click(b.button("Вступить"));
        b.type(b.element("[role=dialog] input[placeholder='Токен приглашения']"),
               "  " + token + "  " + enter_key);
        ASSERT_TRUE(b.wait_until(shows_selector_with(".org-sidebar-role", "Участник"), 20));
        // Alice, still in the people pane, sees him join.
        EXPECT_TRUE(a.wait_until(shows_selector_with(".org-member-name", "Борис"), 20));
        EXPECT_TRUE(alice_.shows_text("Контора · 2 чел.", 20));

        // Both see the team and open its channel.
        ASSERT_NO_FATAL_FAILURE(open_general_channel(alice_));
        ASSERT_NO_FATAL_FAILURE(open_general_channel(bob_));
    }

    std::string bob_key_;
};

TEST_F(OrgWorkspace, AnInvitedColleagueAnswersInAThreadReactsAndMovesATaskLive) {
    ASSERT_NO_FATAL_FAILURE(join_one_organisation());
    auto& a = alice_.driver();
    auto& b = bob_.driver();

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

// What a base64 text holds.
std::string decoded(const std::string& base64) {
    gsize length = 0;
    guchar* bytes = g_base64_decode(base64.c_str(), &length);
    std::string text(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return text;
}

TEST_F(OrgWorkspace, AColleagueSavesAnUploadedFileAndAnswersAnInvitationLive) {
    ASSERT_NO_FATAL_FAILURE(join_one_organisation());
    auto& a = alice_.driver();
    auto& b = bob_.driver();

    // Alice uploads a picture in the channel's files; Bob sees it come and saves it.
    const std::string picture = picture_png_base64(16);
    a.click(a.element(".org-channel-tabs [role=tab]:nth-child(3)"));
    ASSERT_TRUE(a.wait_until("return !!document.querySelector('[data-testid=files-input]')", 20));
    b.click(b.element(".org-channel-tabs [role=tab]:nth-child(3)"));
    a.execute(attach_script, {"отчёт.png", "image/png", picture, "[data-testid=files-input]"});
    ASSERT_TRUE(a.wait_until(shows_selector_with(".files-name", "отчёт.png"), 20));
    ASSERT_TRUE(b.wait_until(shows_selector_with(".files-row", "Алиса"), 20));
    b.click(b.element(".files-name"));
    const std::filesystem::path saved = saved_download(bob_, "png");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.filename(), "отчёт.png");
    EXPECT_EQ(saved.parent_path().filename(), "Downloads") << saved;
    std::ifstream file(saved, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(bytes, decoded(picture)) << saved;

    // Alice sees Bob among the members, invites him to a meeting today; he accepts,
    // and her dialog shows his answer.
    a.click(a.element(".org-section-button[data-view=people]"));
    ASSERT_TRUE(a.wait_until(shows_selector_with(".org-member-name", "Борис"), 20));
    a.click(a.element(".org-section-button[data-view=calendar]"));
    a.click(a.button("+ Событие", 20));
    alice_.replace_field_text("input[placeholder='Название *']", "Планёрка");
    a.execute(
        "[...document.querySelectorAll('.calendar-invitees label')]"
        "  .find(l => l.textContent.includes('Борис')).querySelector('input').click();"
        "return null");
    a.click(a.button("Создать"));
    ASSERT_TRUE(a.wait_until(shows_selector_with(".calendar-chip", "Планёрка"), 20));
    b.click(b.element(".org-section-button[data-view=calendar]"));
    ASSERT_TRUE(b.wait_until(shows_selector_with(".calendar-chip", "Планёрка"), 20));
    b.click(b.element(".calendar-chip"));
    EXPECT_TRUE(b.wait_until(shows_selector_with(".calendar-my-answer", "⏳ Ожидает"), 20));
    b.click(b.button("✅ Принять"));
    EXPECT_TRUE(b.wait_until("return document.querySelector('.event-dialog') === null", 20));
    a.click(a.element(".calendar-chip"));
    EXPECT_TRUE(a.wait_until(
        shows_selector_with(".calendar-attendee[data-attendee='" + bob_key_ + "']", "✅"), 20));
}

}  // namespace
}  // namespace lumora::testing
