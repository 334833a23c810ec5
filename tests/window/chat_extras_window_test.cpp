/*
 * Drives one chat between two programs and checks that a pin, a poll and a forwarded picture from
 * Alice reach Bob, and that Bob's vote gets back to her. Actions go through the page, by driver
 * clicks and by scripts that dispatch events; results are awaited in the page of the side that
 * should receive them. The picture is checked once more in Bob's stored messages. Steps that later
 * ones rest on are asserted, so the test ends there if one fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "two_people.hpp"

namespace lumora::testing {
namespace {

// Opens the context menu of the newest bubble holding the text, as a right click does.
std::string open_menu_of(const std::string& text) {
    // The list is reversed so that the newest of several bubbles with equal text is found, and the
    // text must match whole. dump() turns it into a quoted and escaped string literal, so quotes
    // in a message cannot break the script. The script returns false while there is no such
    // bubble.
    return "const bubble = [...document.querySelectorAll('.chat-bubble')].reverse().find(b => "
           "b.querySelector('.bubble-text')?.textContent === " +
           nlohmann::json(text).dump() +
           ");"
           "if (!bubble) return false;"
           "const box = bubble.getBoundingClientRect();"
           "bubble.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true,"
           " clientX: box.left + 10, clientY: box.top + 10}));"
           "return true";
}

class ChatExtras : public TwoPeople {
  protected:
    void TearDown() override { capture_both_screens("chat-extras"); }

    // The menu item of the message with the text, once the menu offers it.
    static void choose_from_menu(ProgramWindow& window, const std::string& text,
                                 const std::string& item) {
        // The menu script has return statements of its own, so it runs inside an arrow function;
        // pasted in bare, it would end the whole script before the item is looked for. If the item
        // is missing, a click on the body comes before the next try. A fatal failure here leaves
        // only this helper, so the caller has to check for it.
        auto& driver = window.driver();
        // The pin is offered once the service has named the message: the menu is
        // opened again until then.
        ASSERT_TRUE(driver.wait_until(
            "const opened = (() => {" + open_menu_of(text) +
                "})(); if (!opened) return false;"
                "const found = [...document.querySelectorAll('[role=menu] button')].find(b => "
                "b.textContent === " +
                nlohmann::json(item).dump() +
                "); if (found) { found.click(); return true; }"
                "document.body.click(); return false",
            20));
    }
};

TEST_F(ChatExtras, APollAPinAndAForwardedPictureReachThePeer) {
    const auto [alice_key, bob_key] = meet();
    // An assertion that fails inside a helper does not stop the test body, so it is checked here
    // before the keys are used.
    ASSERT_FALSE(HasFailure());
    auto& a = alice_.driver();
    auto& b = bob_.driver();

    open_chat_with(alice_, bob_key, "Борис");
    open_chat_with(bob_, alice_key, "Алиса");
    alice_.send_text("Закрепи меня");
    // Bob has to hold the message before it is pinned, as his bar is expected to show his own
    // copy.
    ASSERT_TRUE(b.wait_until(bubble_with_text("Закрепи меня"), 20));

    // Alice pins her message; Bob's view shows the bar with his copy of it.
    ASSERT_NO_FATAL_FAILURE(choose_from_menu(alice_, "Закрепи меня", "📌 Закрепить"));
    EXPECT_TRUE(a.wait_until(shows_selector_with(".pinned-bar", "Закрепи меня"), 20));
    EXPECT_TRUE(b.wait_until(shows_selector_with(".pinned-bar", "Закрепи меня"), 20));

    // Alice asks; Bob sees the poll and votes; Alice sees his vote.
    a.click(a.element("button[title='Создать опрос']"));
    a.type(a.element("[role=dialog] input[placeholder='Вопрос']"), "Куда идём?");
    a.type(a.element("[role=dialog] input[placeholder='Вариант 1']"), "в лес");
    a.type(a.element("[role=dialog] input[placeholder='Вариант 2']"), "в поле");
    a.click(a.button("Создать"));
    EXPECT_TRUE(a.wait_until(shows_selector_with(".poll-bubble", "Куда идём?"), 20));
    ASSERT_TRUE(b.wait_until(shows_selector_with(".poll-bubble", "Куда идём?"), 20));
    // Finds and clicks in one script and returns true straight after the click, so the wait ends
    // there and the option is not clicked a second time.
    ASSERT_TRUE(b.wait_until(
        "const option = [...document.querySelectorAll('.poll-option')].find(o => "
        "o.textContent.includes('в поле')); if (!option) return false; option.click(); return true",
        10));
    b.click(b.button("Проголосовать"));
    EXPECT_TRUE(b.wait_until(shows_selector_with(".poll-option", "✓ в поле"), 20));
    // Bob's vote is the only one cast, so his option has 1 of 1, or 100%, and Alice's footer
    // counts one.
    EXPECT_TRUE(b.wait_until(shows_selector_with(".poll-share", "100%"), 20));
    EXPECT_TRUE(a.wait_until(shows_selector_with(".poll-footer", "1 голос"), 20));

    // Alice sends a picture and forwards it to Bob: he receives it as a picture again.
    const std::string picture = picture_png_base64(32);
    a.execute(attach_script, {"sun.png", "image/png", picture});
    ASSERT_TRUE(a.wait_until(
        "return !!document.querySelector('.chat-bubble.mine img[alt=\"sun.png\"]')", 20));
    // The picture is found by its alt text, because choose_from_menu() looks bubbles up by their
    // message text. pop() takes the last match, and the script is repeated until the menu offers
    // the item.
    ASSERT_TRUE(a.wait_until(
        "const img = [...document.querySelectorAll('.chat-bubble.mine "
        "img[alt=\"sun.png\"]')].pop();"
        "const bubble = img.closest('.chat-bubble'); const box = bubble.getBoundingClientRect();"
        "bubble.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true,"
        " clientX: box.left + 10, clientY: box.top + 10}));"
        "const item = [...document.querySelectorAll('[role=menu] button')].find(b => "
        "b.textContent === 'Переслать'); if (!item) return false; item.click(); return true",
        10));
    a.click(a.element(".forward-dialog .forward-contact"));
    ASSERT_TRUE(a.wait_until("return !document.querySelector('.forward-dialog')", 20));
    // Two pictures: the one first sent and the forwarded copy, both from Alice.
    EXPECT_TRUE(b.wait_until(
        "return document.querySelectorAll('.chat-bubble.theirs img[alt=\"sun.png\"]').length === 2",
        30));
    auto received = stored_messages(bob_, alice_key);
    // The page shows only that two images carry the name; here the stored data itself must equal
    // what was attached, in both messages.
    EXPECT_EQ(std::count_if(received.begin(), received.end(),
                            [&](const nlohmann::json& message) {
                                if (message["content_type"] != "image" ||
                                    !message["plaintext"].is_string())
                                    return false;
                                // With exceptions turned off, text that is not JSON parses to a
                                // discarded value, which is no object, so such a message is left
                                // out of the count instead of throwing.
                                auto record = nlohmann::json::parse(
                                    message["plaintext"].get<std::string>(), nullptr, false);
                                return record.is_object() && record.value("data", "") == picture;
                            }),
              2);
}

}  // namespace
}  // namespace lumora::testing
