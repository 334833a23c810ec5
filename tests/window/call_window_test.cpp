#include <gtest/gtest.h>

#include <filesystem>

#include "two_people.hpp"

namespace lumora::testing {
namespace {

// The program's web view has no WebRTC: calls say so instead of failing
// silently, on both sides of a call.
class CallWindow : public TwoPeople {
  protected:
    void TearDown() override {
        std::filesystem::path artefacts = LUMORA_ARTIFACT_DIR;
        EXPECT_TRUE(capture_screen(alice_.screen(), artefacts / "call-alice.png"));
        EXPECT_TRUE(capture_screen(bob_.screen(), artefacts / "call-bob.png"));
    }
};

TEST_F(CallWindow, WithoutAnEngineTheCallButtonsSaySoAndAnIncomingCallIsMissed) {
    const auto [alice_key, bob_key] = meet();
    open_chat_with(alice_, bob_key, "Борис");
    auto& a = alice_.driver();
    for (const char* title : {"Голосовой звонок", "Видеозвонок"}) {
        a.click(a.element(std::string("button[title='") + title + "']"));
        EXPECT_TRUE(alice_.shows_text("Звонки недоступны: движок без WebRTC")) << title;
    }
    EXPECT_EQ(a.execute("return document.querySelectorAll('.call-overlay').length"), 0);

    // Bob's program signs his offer; Alice's checks it and, having no engine,
    // tells of a missed call instead of ringing.
    const nlohmann::json offer{{"type", "offer"}, {"sdp", "v=0\r\n"}};
    ASSERT_TRUE(bob_.invoke("send_call_invite",
                            {{"toPk", alice_key}, {"callType", "video"}, {"offer", offer}})["ok"]);
    EXPECT_TRUE(alice_.shows_text("📞 Пропущенный звонок", 20));
    EXPECT_TRUE(alice_.shows_text("Борис: Звонки недоступны: движок без WebRTC"));
    EXPECT_EQ(a.execute("return document.querySelectorAll('.call-overlay').length"), 0);
}

}  // namespace
}  // namespace lumora::testing
