#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "devserver/dev_server.hpp"
#include "keyboard_focus.hpp"
#include "program_window.hpp"
#include "service_on_build_port.hpp"
#include "support/temp_dir.hpp"

namespace lumora::testing {
namespace {

// A shortcut as the keyboard reports it to the page's window.
constexpr const char* shortcut_script = R"(
    const [code, shiftKey] = arguments;
    window.dispatchEvent(new KeyboardEvent('keydown', {code, ctrlKey: true, shiftKey, bubbles: true, cancelable: true}));
    return null;
)";

// A right click on the element, at its centre.
constexpr const char* right_click_script = R"(
    const element = document.querySelector(arguments[0]);
    const box = element.getBoundingClientRect();
    element.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true, button: 2,
        clientX: box.left + box.width / 2, clientY: box.top + box.height / 2}));
    return null;
)";

// Two people through one service: what Alice's search, tabs, contact menu and
// profile do with Boris, her contact.
class ContactProfileWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(alice_.booted());
        ASSERT_TRUE(boris_.booted());
        alice_key_ = alice_.create_identity("Алиса");
        boris_key_ = boris_.create_identity("Борис");
        for (auto* window : {&alice_, &boris_}) {
            ASSERT_TRUE(window->shows_main_page());
            ASSERT_TRUE(window->connected_to_service());
        }
        ASSERT_TRUE(boris_.invoke("send_contact_request", {{"recipientPk", alice_key_}})["ok"]);
        auto& a = alice_.driver();
        a.click(a.element(".request-banner", 20));
        a.click(a.button("Принять"));
        boris_.driver().element(contact_row(alice_key_), 20);
        alice_.driver().element(contact_row(boris_key_), 20);
    }

    void TearDown() override {
        std::filesystem::path artefacts = LUMORA_ARTIFACT_DIR;
        EXPECT_TRUE(capture_screen(alice_.screen(), artefacts / "contact-profile-alice.png"));
        EXPECT_TRUE(capture_screen(boris_.screen(), artefacts / "contact-profile-boris.png"));
    }

    static std::string contact_row(const std::string& key) {
        return "[data-contact='" + key + "']";
    }

    // Boris writes to Alice from his chat with her.
    void boris_writes(const std::string& text) {
        auto& b = boris_.driver();
        const std::string chat_open =
            "return document.querySelector('.chat-title')?.textContent === 'Алиса'";
        // Opening the chat makes its composer ready once the chat shows; selecting
        // the open chat again would reset the composer after the text is in.
        if (b.execute(chat_open) != true) {
            b.click(b.element(contact_row(alice_key_)));
            ASSERT_TRUE(b.wait_until(chat_open));
        }
        boris_.replace_field_text("textarea[placeholder='Сообщение']", text);
        b.type(b.element("textarea[placeholder='Сообщение']"), enter_key);
    }

    // The texts Alice's store holds from Boris.
    std::vector<std::string> stored_from_boris() {
        std::vector<std::string> texts;
        const auto chats = alice_.invoke("get_chats")["value"];
        for (const auto& chat : chats) {
            if (chat.value("peer_key", nlohmann::json()) != boris_key_) {
                continue;
            }
            auto messages =
                alice_.invoke("get_messages", {{"chatId", chat["id"]}, {"limit", 50}})["value"];
            for (const auto& message : messages) {
                if (message["sender_key"] == boris_key_ && message["plaintext"].is_string()) {
                    texts.push_back(message["plaintext"]);
                }
            }
        }
        return texts;
    }

    devserver::DevServer service_{service_on_build_port()};
    TempDir scratch_a_, scratch_b_;
    ProgramWindow alice_ = ProgramWindow::in_own_session(scratch_a_.path());
    ProgramWindow boris_ = ProgramWindow::in_own_session(scratch_b_.path());
    std::string alice_key_, boris_key_;
};

TEST_F(ContactProfileWindow, SearchOpensTheChatOfAHitAndTheProfileBlocksTheContactForGood) {
    auto& a = alice_.driver();
    boris_writes("Ключ от норы под старым дубом");
    ASSERT_TRUE(
        a.wait_until("return document.querySelector(\"" + contact_row(boris_key_) +
                         " .row-preview\")?.textContent === 'Ключ от норы под старым дубом'",
                     20));

    // The search over every chat finds the text and opens its chat.
    a.execute(shortcut_script, {"KeyF", true});
    a.element(".global-search-panel input");
    alice_.replace_field_text(".global-search-panel input", "ДУБОМ");
    a.click(a.element(".global-search-result", 20));
    ASSERT_TRUE(
        a.wait_until("return document.querySelector('.chat-title')?.textContent === 'Борис' && "
                     "!document.querySelector('.global-search-panel')"));

    // Both sides compute the same safety number, and the profile shows it.
    auto boris_number = boris_.invoke("get_safety_number", {{"peerPk", alice_key_}});
    ASSERT_TRUE(boris_number["ok"]) << boris_number.dump();
    a.execute(right_click_script, {contact_row(boris_key_)});
    a.click(a.button("👤Профиль"));
    auto number = a.element("[data-testid=safety-number]", 10);
    EXPECT_EQ(a.text(number), boris_number["value"].get<std::string>());

    // Blocked and saved: the contact leaves the list, the card stays.
    a.execute(
        "[...document.querySelectorAll('.profile-switch-row')]"
        ".find(row => row.textContent.includes('Заблокировать')).click(); return null");
    a.click(a.button("Сохранить"));
    ASSERT_TRUE(a.wait_until(
        "return [...document.querySelectorAll('.profile-card button')].some(b => b.textContent === "
        "'✓ Сохранено')"));
    ASSERT_TRUE(
        a.wait_until("return !document.querySelector(\"" + contact_row(boris_key_) + "\")"));
    a.click(a.button("←"));

    // A later message is stored without anything to see: no toast, no preview, no count.
    const std::string chats_before = alice_.invoke("get_chats")["value"].dump();
    boris_writes("Ты меня слышишь?");
    ASSERT_TRUE(boris_.driver().wait_until(
        "return [...document.querySelectorAll('.chat-bubble.mine .bubble-tick')].length === 2 && "
        "!document.querySelector('.chat-bubble.mine .bubble-tick.queued')",
        20));
    bool stored = false;
    for (int attempt = 0; attempt < 100 && !stored; ++attempt) {
        auto texts = stored_from_boris();
        stored = std::find(texts.begin(), texts.end(), "Ты меня слышишь?") != texts.end();
        if (!stored) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    EXPECT_TRUE(stored) << "the blocked contact's message is not in the store";
    EXPECT_EQ(alice_.invoke("get_chats")["value"].dump(), chats_before);
    EXPECT_FALSE(alice_.shows_text("Ты меня слышишь?", 2));
}

// Blocked, Boris is out of the list; his open chat says why nothing goes, and
// the settings list him, by keys, for his profile to unblock him.
TEST_F(ContactProfileWindow, ABlockedContactIsFoundInTheSettingsByKeysAndUnblockedThere) {
    auto& a = alice_.driver();
    boris_writes("Привет от Бориса");
    a.click(a.element(contact_row(boris_key_), 20));
    ASSERT_TRUE(
        a.wait_until("return document.querySelector('.chat-title')?.textContent === 'Борис'"));
    a.click(a.element(".chat-header button[title='Профиль']"));
    a.element(".profile-switch-row", 10);
    a.execute(
        "[...document.querySelectorAll('.profile-switch-row')]"
        ".find(row => row.textContent.includes('Заблокировать')).click(); return null");
    a.click(a.button("Сохранить"));
    ASSERT_TRUE(
        a.wait_until("return !document.querySelector(\"" + contact_row(boris_key_) + "\")", 30));
    a.click(a.button("←"));

    // The chat stays open with its profile button; Enter keeps the text and says why.
    alice_.replace_field_text("textarea[placeholder='Сообщение']", "Ты тут?");
    a.type(a.element("textarea[placeholder='Сообщение']"), enter_key);
    ASSERT_TRUE(
        a.wait_until("return document.querySelector('.compose-refusal[role=alert]')?.textContent"
                     ".includes('контакт заблокирован') === true"));
    EXPECT_EQ(
        a.execute("return document.querySelector('textarea[placeholder=\"Сообщение\"]').value"),
        "Ты тут?");
    EXPECT_EQ(
        a.execute("return !!document.querySelector(\".chat-header button[title='Профиль']\")"),
        true);

    a.click(a.element(".workspace-rail [aria-label='Настройки']"));
    a.click(a.button("⚙ Расширенные настройки ▼"));
    // The name is isolated from the words around it (FSI … PDI).
    const std::string entry_name = "\u2068Борис\u2069: открыть профиль, чтобы разблокировать";
    ASSERT_TRUE(tab_to(a, named(entry_name), 80)) << focused(a);
    a.press({keys::enter});
    a.element(".profile-switch-row", 10);
    a.execute(
        "[...document.querySelectorAll('.profile-switch-row')]"
        ".find(row => row.textContent.includes('Заблокировать')).click(); return null");
    // The settings page has "Сохранить" buttons of its own: this is the card's.
    a.execute(
        "[...document.querySelectorAll('.profile-card button')]"
        ".find(b => b.textContent === 'Сохранить').click(); return null");
    ASSERT_TRUE(a.wait_until("return !document.querySelector('.settings-blocked-list')"));
    EXPECT_TRUE(alice_.shows_text("Нет заблокированных контактов"));
    EXPECT_EQ(alice_.invoke("get_blocked_contacts")["value"], nlohmann::json::array());
    const auto contacts = alice_.invoke("get_contacts")["value"];
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0]["public_key"], boris_key_);
}

}  // namespace
}  // namespace lumora::testing
