// A keyboard user's whole way through the program, in the real window and by key
// events only: nothing is clicked or focused from a script, which only reads
// where the focus is and what the page shows after each key.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "keyboard_focus.hpp"
#include "two_people.hpp"

namespace lumora::testing {
namespace {

class KeyboardWalk : public TwoPeople {
  protected:
    // The message the focused list item shows, opened in its menu by Shift+F10,
    // and the entry chosen there with the arrows and Enter.
    static void choose_in_message_menu(WebDriverSession& driver, const std::string& entry) {
        driver.press({keys::shift, keys::f10});
        ASSERT_TRUE(focus_becomes(driver, "!!e.closest('.message-menu[role=menu]')"));
        ASSERT_TRUE(arrow_to(driver, "e.getAttribute('role') === 'menuitem' && " + named(entry),
                             keys::arrow_down, 16));
        driver.press({keys::enter});
        EXPECT_TRUE(driver.wait_until("return !document.querySelector('.message-menu')"));
    }
};

TEST_F(KeyboardWalk, OnboardsAddsAContactAndChatsByKeysAlone) {
    auto& a = alice_.driver();

    // Onboarding: the nickname field has the focus; Enter creates the key pair, and
    // the keys step is left by its "Готово ✓".
    ASSERT_TRUE(focus_becomes(a, "e.matches(\"input[placeholder='Ваш никнейм']\")", 10));
    a.type_keys("Alice");
    ASSERT_EQ(a.execute("return document.activeElement.value"), "Alice") << focused(a);
    a.press({keys::enter});
    const auto alice_key = a.text(a.element("[data-testid=own-public-key]", 30));
    ASSERT_TRUE(tab_to(a, named("Готово ✓")));
    a.press({keys::enter});
    ASSERT_TRUE(alice_.shows_main_page());
    EXPECT_EQ(alice_.invoke("get_identity")["value"]["nickname"], "Alice");

    const auto bob_key = bob_.create_identity("Bob");
    ASSERT_TRUE(connected(alice_));
    ASSERT_TRUE(connected(bob_));

    // A dialog opened by keys: the focus moves in, Tab goes round inside it, Esc
    // closes it and the focus is back on the button that opened it.
    const auto opener = "e.matches('button') && " + named("+ Контакт");
    ASSERT_TRUE(tab_to(a, opener));
    a.press({keys::enter});
    ASSERT_TRUE(focus_becomes(a, "e.matches(\"[role=dialog] textarea\")"));
    for (int stop = 0; stop < 8; ++stop) {
        a.press(stop % 3 == 2 ? std::vector<std::string>{keys::shift, keys::tab}
                              : std::vector<std::string>{keys::tab});
        EXPECT_TRUE(a.execute(focus_where("!!e.closest('[role=dialog]')")) == true)
            << "Tab " << stop << " left the dialog for " << focused(a);
    }
    a.press({keys::escape});
    EXPECT_TRUE(a.wait_until("return !document.querySelector('[role=dialog]')"));
    ASSERT_TRUE(focus_becomes(a, opener));

    // Adding the contact by its invitation text, typed into the same dialog.
    a.press({keys::enter});
    ASSERT_TRUE(focus_becomes(a, "e.matches(\"[role=dialog] textarea\")"));
    a.type_keys("Lumora | Bob | " + bob_key);
    ASSERT_TRUE(tab_to(a, "e.matches('[role=dialog] button') && " + named("Добавить"), 8));
    a.press({keys::enter});
    ASSERT_TRUE(alice_.shows_text("✅ Контакт добавлен!"));
    auto& b = bob_.driver();
    b.click(b.element(".request-banner", 20));
    b.click(b.button("Принять"));
    a.element("[data-contact='" + bob_key + "']", 20);
    b.element("[data-contact='" + alice_key + "']", 20);
    open_chat_with(bob_, alice_key, "Alice");

    // The chat: Enter on the contact's row opens it with the focus in the composer.
    ASSERT_TRUE(tab_to(a, "e.matches(\"[data-contact='" + bob_key + "']\")", 40));
    a.press({keys::enter});
    ASSERT_TRUE(a.wait_until(
        "return document.querySelector('.chat-title')?.textContent.includes('Bob') === true"));
    ASSERT_TRUE(focus_becomes(a, "e.matches(\"textarea[placeholder='Сообщение']\")"));

    a.type_keys("hello from keys");
    a.press({keys::enter});
    ASSERT_TRUE(a.wait_until(bubble_with_text("hello from keys")));
    EXPECT_TRUE(b.wait_until(bubble_with_text("hello from keys"), 20));

    // Reply: back to the message list, its menu on Shift+F10, "Ответить".
    const std::string own_item =
        "e.matches('.message-item') && e.getAttribute('aria-label')"
        ".startsWith('Вы, ')";
    ASSERT_TRUE(tab_to(a, own_item, 10, true));
    EXPECT_TRUE(a.execute(focus_where("e.textContent.includes('hello from keys')")) == true)
        << focused(a);
    choose_in_message_menu(a, "Ответить");
    ASSERT_TRUE(focus_becomes(a, "e.matches(\"textarea[placeholder='Сообщение']\")"));
    EXPECT_TRUE(a.wait_until(shows_selector_with(".reply-bar-quote", "hello from keys")));
    a.type_keys("reply by keys");
    a.press({keys::enter});
    ASSERT_TRUE(a.wait_until(bubble_with_text("reply by keys")));
    const auto sent = stored_messages(alice_, bob_key);
    ASSERT_EQ(sent.size(), 2u) << sent;
    EXPECT_EQ(sent[1]["reply_to"], sent[0]["id"]) << sent;

    // Edit: the first message again (the reply above it quotes it), "Редактировать", its text
    // replaced in the bubble's editor and saved with Enter.
    ASSERT_TRUE(tab_to(a, own_item, 10, true));
    ASSERT_TRUE(arrow_to(a,
                         own_item + " && [...e.querySelectorAll('.bubble-text')].some("
                                    "t => t.textContent === 'hello from keys')",
                         keys::arrow_up, 4));
    choose_in_message_menu(a, "Редактировать");
    ASSERT_TRUE(focus_becomes(a, "e.matches('textarea.bubble-editor')"));
    a.press({keys::control, "a"});
    a.type_keys("edited by keys");
    a.press({keys::enter});
    ASSERT_TRUE(a.wait_until(bubble_with_text("edited by keys")));
    const auto edited = stored_messages(alice_, bob_key);
    EXPECT_EQ(edited[0]["plaintext"], "edited by keys") << edited;

    // Settings: opened from the rail by Enter, left with Esc from inside the page,
    // back to the chat with the focus in its message field.
    const auto settings_button = "e.matches('button') && " + named("Настройки");
    ASSERT_TRUE(tab_to(a, settings_button, 40, true));
    a.press({keys::enter});
    ASSERT_TRUE(a.wait_until("return !!document.querySelector('.settings-page')"));
    ASSERT_TRUE(tab_to(a, "!!e.closest('.settings-page')", 10));
    a.press({keys::escape});
    EXPECT_TRUE(a.wait_until("return !document.querySelector('.settings-page')"));
    EXPECT_TRUE(a.wait_until(bubble_with_text("edited by keys")));
    EXPECT_TRUE(focus_becomes(a, "e.matches(\"textarea[placeholder='Сообщение']\")"));
}

}  // namespace
}  // namespace lumora::testing
