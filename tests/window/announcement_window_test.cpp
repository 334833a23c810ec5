// What a screen reader hears of the open chat, read from the accessibility bus
// (AT-SPI) of the receiver's desktop session: a new message is announced, and
// every message of the list is named by its sender and time.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "accessibility_bus.hpp"
#include "two_people.hpp"

namespace lumora::testing {
namespace {

class Announcements : public TwoPeople {};

TEST_F(Announcements, ANewMessageInTheOpenChatIsAnnouncedAndEveryMessageNamedBySenderAndTime) {
    const auto [alice_key, bob_key] = meet();
    open_chat_with(alice_, bob_key, "Борис");
    open_chat_with(bob_, alice_key, "Алиса");
    alice_.send_text("first, before the reader listens");
    ASSERT_TRUE(bob_.driver().wait_until(bubble_with_text("first, before the reader listens"), 20));

    AccessibilityListener reader(bob_.screen(), scratch_b_.path());
    ASSERT_TRUE(reader.ready());
    alice_.send_text("ping for the reader");
    ASSERT_TRUE(bob_.driver().wait_until(bubble_with_text("ping for the reader"), 20));

    // WebKitGTK 2.50 sends no announcement event for a live region: it tells of
    // a child added to the region, from the region with its politeness, which is
    // what a screen reader speaks.
    const auto announced = reader.event_saying("Новое сообщение от Алиса: ping for the reader");
    ASSERT_FALSE(announced.is_null()) << nlohmann::json(reader.events()).dump(1);
    EXPECT_EQ(announced["type"], "object:children-changed:add") << announced;
    EXPECT_EQ(announced["source_role"], "status bar") << announced;
    EXPECT_EQ(announced["live"].value("container-live", ""), "polite") << announced;
    // Only the new message is said, not the one before the reader came.
    for (const auto& event : reader.events()) {
        const auto text = event.value("text", "");
        EXPECT_TRUE(text.find("Новое сообщение") == std::string::npos ||
                    text.find("first, before the reader listens") == std::string::npos)
            << event;
    }

    const auto names = accessible_names(bob_.screen(), "article");
    const std::regex by_alice("Алиса, .*\\d\\d:\\d\\d");
    const auto alices = std::count_if(names.begin(), names.end(), [&](const std::string& name) {
        return std::regex_search(name, by_alice);
    });
    EXPECT_EQ(alices, 2) << nlohmann::json(names).dump();
}

}  // namespace
}  // namespace lumora::testing
