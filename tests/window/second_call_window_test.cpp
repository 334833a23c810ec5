#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "page_events.hpp"
#include "shown_picture.hpp"
#include "two_people.hpp"

namespace lumora::testing {
namespace {

using nlohmann::json;

// Three programs in desktop sessions of their own, started for automation (each
// sends a tone and a 640x480 test picture): Alice calls Bob, and while they
// talk Carol calls him too.
class SecondCall : public TwoPeople {
  protected:
    void SetUp() override {
        TwoPeople::SetUp();
        ASSERT_TRUE(carol_.booted());
    }

    void TearDown() override {
        capture_both_screens("second-call");
        const std::filesystem::path artefacts = LUMORA_ARTIFACT_DIR;
        EXPECT_TRUE(capture_screen(carol_.screen(), artefacts / "second-call-carol.png"));
    }

    // Alice and Carol are Bob's contacts; answers the three keys.
    void meet_all(std::string& alice_key, std::string& bob_key, std::string& carol_key) {
        std::tie(alice_key, bob_key) = meet();
        carol_key = carol_.create_identity("Вера");
        ASSERT_TRUE(carol_.shows_main_page());
        ASSERT_TRUE(connected(carol_));
        ASSERT_TRUE(add_contact_by_invitation(carol_, bob_));
        ASSERT_TRUE(bob_.driver().wait_until(
            shows_selector_with("[data-contact='" + carol_key + "'] .row-name", "Вера"), 20));
        for (ProgramWindow* side : {&alice_, &bob_, &carol_})
            side->driver().execute(record_events_script({"media-track", "call-hangup"}));
    }

    // The id of the side's connection whose tracks it was told of first, and of
    // the one after.
    static std::string link_of(ProgramWindow& side, std::size_t order) {
        std::vector<std::string> ids;
        for (const auto& track : seen_events(side, "media-track")) {
            const std::string id = track["peerId"];
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
        return order < ids.size() ? ids[order] : "";
    }

    static json stats(ProgramWindow& side, const std::string& link) {
        return side.invoke("media_get_stats", {{"peerId", link}}).value("value", json());
    }

    // Whether the connection's received pictures and sound reports grow past
    // what they were, within a while.
    static bool media_flows(ProgramWindow& side, const std::string& link) {
        const json before = stats(side, link);
        for (int attempt = 0; attempt < 60; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const json now = stats(side, link);
            if (now.value("videoFrames", 0) > before.value("videoFrames", 0) + 15 &&
                now.value("audioLevelReports", 0) > before.value("audioLevelReports", 0) + 5)
                return true;
        }
        return false;
    }

    // The phase of the side's call with that peer ("" without one).
    static json phase_of(ProgramWindow& side, const std::string& peer_key) {
        return side.driver().execute(
            "return document.querySelector(arguments[0])?.dataset.phase ?? ''",
            json::array({call_overlay_of(peer_key)}));
    }

    static std::string phase_is(const std::string& peer_key, const std::string& phase) {
        return "return document.querySelector(\"" + call_overlay_of(peer_key) +
               "\")?.dataset.phase === '" + phase + "'";
    }

    TempDir scratch_c_;
    ProgramWindow carol_ = ProgramWindow::in_own_session(scratch_c_.path());
};

TEST_F(SecondCall, RingsInAnOverlayOfItsOwnAndHangingUpOnItLeavesTheFirstCallRunning) {
    std::string alice_key, bob_key, carol_key;
    ASSERT_NO_FATAL_FAILURE(meet_all(alice_key, bob_key, carol_key));
    auto& a = alice_.driver();
    auto& b = bob_.driver();
    auto& c = carol_.driver();

    open_chat_with(alice_, bob_key, "Борис");
    a.click(a.element("button[title='Видеозвонок']"));
    b.click(b.element(call_overlay_of(alice_key) + "[data-phase=incoming] button[title='Принять']",
                      20));
    ASSERT_TRUE(a.wait_until(phase_is(bob_key, "active"), 20));
    ASSERT_TRUE(b.wait_until(phase_is(alice_key, "active"), 20));
    for (auto [side, peer] : {std::pair(&bob_, alice_key), std::pair(&alice_, bob_key)}) {
        ASSERT_TRUE(side->driver().wait_until(
            shows_moving_picture(call_overlay_of(peer) + " .call-remote-video", 640, 480),
            connecting_seconds));
    }
    const std::string alice_link_at_bob = link_of(bob_, 0);
    const std::string bob_link_at_alice = link_of(alice_, 0);
    ASSERT_FALSE(alice_link_at_bob.empty());
    ASSERT_FALSE(bob_link_at_alice.empty());

    // Carol's call rings beside the running one.
    open_chat_with(carol_, bob_key, "Борис");
    c.click(c.element("button[title='Голосовой звонок']"));
    EXPECT_TRUE(b.wait_until(phase_is(carol_key, "incoming"), 20));
    EXPECT_EQ(b.execute("return document.querySelectorAll('.call-overlay').length"), 2);
    EXPECT_EQ(phase_of(bob_, alice_key), "active");
    EXPECT_TRUE(b.wait_until(
        shows_selector_with(call_overlay_of(carol_key) + " .call-peer-name", "Вера"), 5));

    // Bob takes it, so that both calls run at once, and then hangs up on Carol.
    b.click(b.element(call_overlay_of(carol_key) + " button[title='Принять']"));
    ASSERT_TRUE(c.wait_until(phase_is(bob_key, "active"), 20));
    ASSERT_TRUE(b.wait_until(phase_is(carol_key, "active"), 20));
    ASSERT_TRUE(
        b.wait_until("return (window.__seenEvents ?? []).filter(e => e.event === 'media-track')"
                     ".some(e => e.payload.peerId !== " +
                         json(alice_link_at_bob).dump() + ")",
                     connecting_seconds));
    b.click(b.element(call_overlay_of(carol_key) + " button[title='Завершить']"));
    EXPECT_TRUE(b.wait_until(
        "return document.querySelector(\"" + call_overlay_of(carol_key) + "\") === null", 20));
    EXPECT_TRUE(c.wait_until(
        "return (window.__seenEvents ?? []).some(e => e.event === 'call-hangup')", 20));

    // Alice's call goes on: both overlays stay active, her side heard of no
    // hang-up, and pictures and sound still flow both ways.
    EXPECT_EQ(phase_of(bob_, alice_key), "active");
    EXPECT_EQ(phase_of(alice_, bob_key), "active");
    EXPECT_TRUE(media_flows(bob_, alice_link_at_bob)) << stats(bob_, alice_link_at_bob).dump();
    EXPECT_TRUE(media_flows(alice_, bob_link_at_alice)) << stats(alice_, bob_link_at_alice).dump();
    EXPECT_EQ(seen_events(alice_, "call-hangup"), json::array());
    EXPECT_EQ(phase_of(bob_, alice_key), "active");
}

}  // namespace
}  // namespace lumora::testing
