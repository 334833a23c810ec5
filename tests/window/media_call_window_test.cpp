/*
 * Runs a two-party media call through the commands of two program pages, with the test itself
 * carrying the signalling. Each page's event dispatcher is wrapped at set-up so that media events
 * collect in a page-side log, which the helpers read for candidates to pass across and states to
 * wait for. A call goes from peers with local tracks, through offer and answer, to exchanging
 * candidates until both sides report being connected. The tests then check the announced tracks, a
 * hang-up and a page reload.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "program_window.hpp"
#include "support/temp_dir.hpp"

namespace lumora::testing {
namespace {

using nlohmann::json;

// Keeps every media event the page is told, beside the page's own handling.
constexpr const char* record_media_events = R"(
    if (!window.__mediaEvents) {
        window.__mediaEvents = [];
        const deliver = window.__lumoraDispatchEvent;
        window.__lumoraDispatchEvent = (event, payload) => {
            if (event.startsWith('media-')) window.__mediaEvents.push({event, payload});
            deliver(event, payload);
        };
    }
    return null;
)";

// Two programs, each in a desktop session of its own and started for automation
// (so capturing a tone and a test picture), call each other through the media
// commands of their pages; the test carries the signalling between them.
class MediaCallWindow : public ::testing::Test {
  protected:
    // The recorder goes in before any peer exists, since events dispatched earlier would be
    // missing from the log. Its script skips a page that already has a log, so running it twice
    // does not record events double.
    void SetUp() override {
        for (ProgramWindow* side : {&caller_, &callee_}) {
            ASSERT_TRUE(side->booted());
            side->driver().execute(record_media_events);
        }
    }

    // A refusal is recorded as a failure without stopping the helper, which still has to return
    // something; a reply without a value then gives null.
    json answer(ProgramWindow& side, const std::string& command, json args) {
        json reply = side.invoke(command, std::move(args));
        EXPECT_TRUE(reply["ok"]) << command << ": " << reply.dump();
        return reply["value"];
    }

    std::string create_peer(ProgramWindow& side) {
        std::string id =
            answer(side, "media_create_peer", {{"iceServers", json::array()}})["peerId"];
        // Tracks are added before any offer or answer is made, so that the descriptions can cover
        // both audio and video.
        answer(side, "media_add_local_tracks", {{"peerId", id}, {"audio", true}, {"video", true}});
        return id;
    }

    json events(ProgramWindow& side) {
        return side.driver().execute("return window.__mediaEvents");
    }

    // Hands each side's new candidates to the other until `done` holds.
    template <class Done>
    bool exchange_candidates_until(Done done, int seconds = 30) {
        // How many log entries of each side have been looked at, other events included, so that
        // each candidate is handed over once. With 3 looked at and 5 in the log, the next pass
        // reads entries 3 and 4.
        std::size_t handed[2] = {0, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            ProgramWindow* sides[2] = {&caller_, &callee_};
            const std::string ids[2] = {caller_id_, callee_id_};
            for (int from = 0; from < 2; ++from) {
                const json seen = events(*sides[from]);
                for (; handed[from] < seen.size(); ++handed[from]) {
                    const json& e = seen[handed[from]];
                    if (e["event"] == "media-ice-candidate")
                        answer(
                            *sides[1 - from], "media_add_ice_candidate",
                            {{"peerId", ids[1 - from]}, {"candidate", e["payload"]["candidate"]}});
                }
            }
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    // Searches the whole log, not just the latest entry: a state once reported counts even if
    // another followed. The key is read only from events of the given name, and a payload without
    // it compares as empty.
    bool told(ProgramWindow& side, const std::string& event, const std::string& key,
              const std::string& value) {
        for (const auto& e : events(side)) {
            if (e["event"] == event && e["payload"].value(key, "") == value)
                return true;
        }
        return false;
    }

    // Each description is set as local on the side that made it and as remote on the other, the
    // offer first because the answer responds to it. Candidates reported meanwhile wait in the
    // page logs and are handed over only once both ends have both descriptions.
    void call() {
        caller_id_ = create_peer(caller_);
        callee_id_ = create_peer(callee_);
        const json offer = answer(caller_, "media_create_offer", {{"peerId", caller_id_}});
        answer(caller_, "media_set_local_description",
               {{"peerId", caller_id_}, {"description", offer}});
        answer(callee_, "media_set_remote_description",
               {{"peerId", callee_id_}, {"description", offer}});
        const json reply = answer(callee_, "media_create_answer", {{"peerId", callee_id_}});
        answer(callee_, "media_set_local_description",
               {{"peerId", callee_id_}, {"description", reply}});
        answer(caller_, "media_set_remote_description",
               {{"peerId", caller_id_}, {"description", reply}});
        ASSERT_TRUE(exchange_candidates_until([&] {
            return told(callee_, "media-connection-state", "state", "connected") &&
                   told(caller_, "media-connection-state", "state", "connected");
        })) << events(callee_).dump();
    }

    // The directories are declared before the windows because their paths are needed to start the
    // programs; destruction in reverse order then takes the windows first.
    TempDir scratch_a_, scratch_b_;
    ProgramWindow caller_ = ProgramWindow::in_own_session(scratch_a_.path());
    ProgramWindow callee_ = ProgramWindow::in_own_session(scratch_b_.path());
    std::string caller_id_, callee_id_;
};

// The page learns of both tracks and of the address the video's pictures are
// served at; the call window test shows them drawn.
TEST_F(MediaCallWindow, TheCalleesPageIsToldOfTheCallersAudioAndVideo) {
    call();
    for (const char* kind : {"audio", "video"}) {
        EXPECT_TRUE(callee_.driver().wait_until(
            std::string("return window.__mediaEvents.some(e => e.event === 'media-track' && "
                        "e.payload.kind === '") +
            kind + "' && e.payload.peerId === " + json(callee_id_).dump() + ")"))
            << kind;
    }
    EXPECT_TRUE(callee_.driver().execute(
        "return window.__mediaEvents.some(e => e.event === 'media-track' && "
        "e.payload.kind === 'video' && "
        "e.payload.streamUrl.startsWith('lumora://localhost/media/" +
        callee_id_ + "/'))"));
}

TEST_F(MediaCallWindow, HangingUpOnOneSideEndsTheConnectionOnTheOther) {
    call();
    answer(caller_, "media_close_peer", {{"peerId", caller_id_}});
    EXPECT_TRUE(callee_.driver().wait_until(
        "return window.__mediaEvents.some(e => e.event === 'media-connection-state' && "
        "e.payload.state === 'closed')",
        60));
    // The caller's connection is gone with its devices.
    const json reply = caller_.invoke("media_create_offer", {{"peerId", caller_id_}});
    EXPECT_EQ(reply, json({{"ok", false}, {"error", "media: no such peer connection"}}));
}

TEST_F(MediaCallWindow, AnotherWindowOrAReloadedPageNoLongerReachesTheConnection) {
    caller_id_ = create_peer(caller_);
    // The reload also discards the page's event log, which nothing here reads afterwards. The peer
    // id survives because the test holds it, so the command below names a connection that did
    // exist.
    caller_.driver().execute("location.reload(); return null");
    ASSERT_TRUE(caller_.booted());
    const json reply = caller_.invoke("media_create_offer", {{"peerId", caller_id_}});
    EXPECT_EQ(reply, json({{"ok", false}, {"error", "media: no such peer connection"}}));
}

}  // namespace
}  // namespace lumora::testing
