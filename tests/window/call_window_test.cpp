#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "shown_picture.hpp"
#include "two_people.hpp"

namespace lumora::testing {
namespace {

using nlohmann::json;

// Keeps the id of every native peer connection the page is told of.
constexpr const char* record_peer_ids = R"(
    if (!window.__peerIds) {
        window.__peerIds = [];
        const deliver = window.__lumoraDispatchEvent;
        window.__lumoraDispatchEvent = (event, payload) => {
            if (event.startsWith('media-') && !window.__peerIds.includes(payload.peerId))
                window.__peerIds.push(payload.peerId);
            deliver(event, payload);
        };
    }
    return null;
)";

// Two programs in desktop sessions of their own call each other through the
// chat header and the call window; started for automation, each engine sends a
// tone and a moving test picture of 640x480.
class CallWindow : public TwoPeople {
  protected:
    void SetUp() override {
        TwoPeople::SetUp();
        std::tie(alice_key_, bob_key_) = meet();
        for (ProgramWindow* side : {&alice_, &bob_})
            side->driver().execute(record_peer_ids);
        open_chat_with(alice_, bob_key_, "Борис");
    }

    void TearDown() override { capture_both_screens("call"); }

    // Alice calls from the chat header and Bob accepts in the call window.
    void place_call(const std::string& kind_title) {
        auto& a = alice_.driver();
        a.click(a.element("button[title='" + kind_title + "']"));
        ASSERT_TRUE(a.wait_until(phase_is("outgoing")));
        auto& b = bob_.driver();
        b.click(b.element(".call-overlay[data-phase=incoming] button[title='Принять']", 20));
        for (ProgramWindow* side : {&alice_, &bob_})
            ASSERT_TRUE(side->driver().wait_until(phase_is("active"), 20));
    }

    static std::string phase_is(const std::string& phase) {
        return "return document.querySelector('.call-overlay')?.dataset.phase === '" + phase + "'";
    }

    static std::string peer_of(ProgramWindow& side) {
        const json ids = side.driver().execute("return window.__peerIds");
        return ids.empty() ? "" : ids.back().get<std::string>();
    }

    // What the side's engine received on its connection, once `enough` holds of
    // it (or the last answer after a while).
    template <class Enough>
    static json received_once(ProgramWindow& side, Enough enough) {
        json stats;
        for (int attempt = 0; attempt < 50; ++attempt) {
            const json reply = side.invoke("media_get_stats", {{"peerId", peer_of(side)}});
            stats = reply.value("value", json());
            if (reply["ok"] == true && enough(stats))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return stats;
    }

    // After a hang-up the call window goes and its connection, devices and all,
    // is gone from the engine.
    static void expect_released(ProgramWindow& side, const std::string& peer) {
        EXPECT_TRUE(side.driver().wait_until(
            "return document.querySelectorAll('.call-overlay').length === 0", 20));
        EXPECT_EQ(side.invoke("media_get_stats", {{"peerId", peer}}),
                  json({{"ok", false}, {"error", "media: no such peer connection"}}));
    }

    std::string alice_key_, bob_key_;
};

TEST_F(CallWindow, AVideoCallShowsEachSidesPictureAndTheCallersHangUpReleasesBoth) {
    place_call("Видеозвонок");
    // The picture is drawn in the page at the size it was sent, on both sides,
    // and each sees its own camera in the preview, moving.
    for (ProgramWindow* side : {&bob_, &alice_}) {
        EXPECT_TRUE(
            side->driver().wait_until(shows_moving_picture(".call-local-video", 640, 480), 30))
            << (side == &bob_ ? "Борис" : "Алиса");
        EXPECT_TRUE(
            side->driver().wait_until(shows_moving_picture(".call-remote-video", 640, 480), 30))
            << (side == &bob_ ? "Борис: " : "Алиса: ")
            << side->driver()
                   .execute(
                       "const v = document.querySelector('.call-remote-video');"
                       "return {tag: v?.tagName, width: v?.width, videoWidth: v?.videoWidth}")
                   .dump();
    }
    const json stats = received_once(bob_, [](const json& s) {
        return s.value("audioPeakDb", -200.0) > -30 && s.value("videoFrames", 0) >= 30;
    });
    EXPECT_GT(stats.value("audioPeakDb", -200.0), -30) << stats.dump();
    EXPECT_EQ(stats.value("videoWidth", 0), 640) << stats.dump();
    EXPECT_EQ(stats.value("videoHeight", 0), 480) << stats.dump();

    const std::string alice_peer = peer_of(alice_), bob_peer = peer_of(bob_);
    alice_.driver().click(alice_.driver().element("button[title='Завершить']"));
    expect_released(alice_, alice_peer);
    expect_released(bob_, bob_peer);
}

TEST_F(CallWindow, AnAudioCallCarriesTheToneAndTheCalleesHangUpReleasesBoth) {
    place_call("Голосовой звонок");
    const json stats =
        received_once(alice_, [](const json& s) { return s.value("audioPeakDb", -200.0) > -30; });
    EXPECT_GT(stats.value("audioPeakDb", -200.0), -30) << stats.dump();
    EXPECT_EQ(stats.value("videoFrames", -1), 0) << stats.dump();

    const std::string alice_peer = peer_of(alice_), bob_peer = peer_of(bob_);
    bob_.driver().click(bob_.driver().element("button[title='Завершить']"));
    expect_released(bob_, bob_peer);
    expect_released(alice_, alice_peer);
}

}  // namespace
}  // namespace lumora::testing
