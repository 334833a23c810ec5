#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "page_events.hpp"
#include "two_people.hpp"

namespace lumora::testing {
namespace {

using nlohmann::json;

// Two programs that capture the desktop's own devices, as they do when no test
// drives them, on desktops of the test session, which have neither microphone
// nor camera.
class CallWithoutDevices : public TwoPeople {
  protected:
    CallWithoutDevices() : TwoPeople({"--test-desktop-capture"}) {}

    void TearDown() override { capture_both_screens("call-without-devices"); }
};

TEST_F(CallWithoutDevices, EitherCallShowsTheMissingDeviceAndNothingRingsAtThePeer) {
    const auto keys = meet();
    const auto& [alice_key, bob_key] = keys;
    bob_.driver().execute(record_events_script({"call-invite", "typing"}));
    open_chat_with(alice_, bob_key, "Борис");
    open_chat_with(bob_, alice_key, "Алиса");
    // A message first: the service then knows their chat, which a typing signal
    // names.
    alice_.send_text("позвоню");
    ASSERT_TRUE(bob_.driver().wait_until(bubble_with_text("позвоню"), 20));

    auto& a = alice_.driver();
    for (const char* kind : {"Голосовой звонок", "Видеозвонок"}) {
        a.click(a.element("button[title='" + std::string(kind) + "']"));
        EXPECT_TRUE(a.wait_until(shows_selector_with(call_overlay_of(bob_key) + " .call-error",
                                                     "Нет доступа к микрофону/камере"),
                                 20))
            << kind;
        EXPECT_EQ(a.execute("return document.querySelector('.call-overlay').dataset.phase"),
                  "outgoing")
            << kind;
        a.click(a.element(call_overlay_of(bob_key) + " button[title='Завершить']"));
        ASSERT_TRUE(
            a.wait_until("return document.querySelectorAll('.call-overlay').length === 0", 20))
            << kind;
    }

    // A typing signal goes out on the socket an invitation would have taken,
    // after it: once it has come, no invitation came before it.
    ASSERT_EQ(alice_.invoke("send_typing", {{"recipientPk", bob_key}, {"isTyping", true}})["ok"],
              true);
    EXPECT_TRUE(bob_.driver().wait_until(
        "return (window.__seenEvents ?? []).some(e => e.event === 'typing')", 20));
    EXPECT_EQ(seen_events(bob_, "call-invite"), json::array());
    EXPECT_EQ(bob_.driver().execute("return document.querySelectorAll('.call-overlay').length"), 0);
}

}  // namespace
}  // namespace lumora::testing
