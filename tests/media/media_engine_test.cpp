/*
 * Runs two media engines in one process, calls from one to the other and checks what each page is
 * told and served. An engine's events go through the callback in Program, which passes ICE
 * candidates to the other engine and records every event under a mutex, so a test can block in
 * wait_for until the one it needs has come. TwoPrograms sets up one peer on each side and the
 * forwarding before call() adds tracks and negotiates. Teardown drops both engines and then
 * expects no capture source to be left, so a leaked device fails the test that leaked it.
 */
#include "media/media_engine.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/error.hpp"
#include "common/runtime.hpp"
#include "pictures.hpp"
#include "support/peer_connection_answers.hpp"

namespace lumora::media {
namespace {

using namespace std::chrono_literals;

struct Recorded {
    std::string event;
    nlohmann::json payload;
};

// One program's engine with the events it sent to its page; `forward` hands
// each candidate to the other program, as the call's signalling does.
class Program {
  public:
    explicit Program(Runtime& runtime)
        : engine_(std::make_shared<MediaEngine>(
              testing::test_capture(),
              [this](EventName event, nlohmann::json payload) {
                  // Comes before the lock and before the payload is moved: the other engine is
                  // entered without this program's mutex held, and the candidate is still there to
                  // read.
                  if (event == events::media_ice_candidate && forward)
                      forward(payload["candidate"]);
                  std::lock_guard lock(mutex_);
                  events_.push_back({std::string(event.text()), std::move(payload)});
                  changed_.notify_all();
              },
              runtime.executor())) {}

    MediaEngine& engine() { return *engine_; }
    std::function<void(const nlohmann::json& candidate)> forward;

    // The payload of the first event of that name whose member `key` is `value`.
    std::optional<nlohmann::json> wait_for(const std::string& event, const std::string& key,
                                           const std::string& value,
                                           std::chrono::seconds limit = 20s) {
        std::unique_lock lock(mutex_);
        std::optional<nlohmann::json> found;
        // The predicate also runs before the first wait, so an event recorded earlier is found at
        // once. Each wake-up scans from the oldest event; a payload without `key` reads as an
        // empty string and so does not match "video". When the limit runs out the result stays
        // empty.
        changed_.wait_for(lock, limit, [&] {
            for (const auto& e : events_) {
                if (e.event == event && e.payload.value(key, "") == value) {
                    found = e.payload;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // engine_ is declared before the mutex and the event list, so left to the destructor it would
    // go after them, though its callback uses both. Here the program gives up its engine while
    // they still exist.
    void reset() { engine_.reset(); }

  private:
    std::shared_ptr<MediaEngine> engine_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Recorded> events_;
};

// Both peers belong to a window called "main", but each in its own engine, so the equal names do
// not clash.
class TwoPrograms : public ::testing::Test {
  protected:
    void SetUp() override {
        caller_id_ = caller_.engine().create_peer("main", {});
        callee_id_ = callee_.engine().create_peer("main", {});
        caller_.forward = [this](const nlohmann::json& c) {
            callee_.engine().peer("main", callee_id_)->add_ice_candidate(decode_ice_candidate(c));
        };
        callee_.forward = [this](const nlohmann::json& c) {
            caller_.engine().peer("main", caller_id_)->add_ice_candidate(decode_ice_candidate(c));
        };
    }

    void call() {
        auto a = caller_.engine().peer("main", caller_id_);
        auto b = callee_.engine().peer("main", callee_id_);
        // Tracks go in before the negotiation so that the descriptions cover them. Sound and
        // picture on both sides make four live sources, two per program.
        a->add_local_tracks(true, true);
        b->add_local_tracks(true, true);
        testing::negotiate(*a, *b);
    }

    void TearDown() override {
        caller_.reset();
        callee_.reset();
        // The count is static and spans both programs' captures, so it is read after both engines
        // are dropped.
        EXPECT_EQ(LocalCapture::live_sources(), 0);
    }

    // Declared before the programs and so destroyed after them, since both engines use its
    // executor.
    Runtime runtime_{2};
    Program caller_{runtime_}, callee_{runtime_};
    std::string caller_id_, callee_id_;
};

TEST_F(TwoPrograms, RemoteVideoIsAnnouncedWithItsStreamAddressAndServedThere) {
    call();
    auto track = callee_.wait_for("media-track", "kind", "video");
    ASSERT_TRUE(track);
    EXPECT_EQ((*track)["peerId"], callee_id_);
    const std::string url = (*track)["streamUrl"];
    const std::string prefix = "lumora://localhost/media/";
    // rfind from position 0 can match only at the start, so this is a prefix test. What follows
    // the prefix is the path that open_video takes.
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;

    auto stream = callee_.engine().open_video(url.substr(prefix.size()));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->content_type, "image/jpeg");
    unsigned char head[2];
    ASSERT_EQ(::read(stream->stream.get(), head, sizeof head), static_cast<ssize_t>(sizeof head));
    EXPECT_EQ(head[0], 0xff);
    EXPECT_EQ(head[1], 0xd8) << "a JPEG file starts with its start-of-image marker";

    // Three paths that lead nowhere: a known peer without that track, a real track under an
    // unknown peer, and no separator at all. Each gives an empty result, not an exception.
    EXPECT_FALSE(callee_.engine().open_video(callee_id_ + "/audio-remote-9"));
    EXPECT_FALSE(callee_.engine().open_video("unknown/" + std::string((*track)["trackId"])));
    EXPECT_FALSE(callee_.engine().open_video("no-slash"));
}

TEST_F(TwoPrograms, APageReachesOnlyItsOwnConnectionsAndLeavingClosesThem) {
    // The id exists but belongs to "main", so looking it up for another window throws, while
    // closing it from there is silently ignored.
    EXPECT_THROW(callee_.engine().peer("chat-7", callee_id_), Error);
    callee_.engine().close_peer("chat-7", callee_id_);  // not that window's: nothing happens
    EXPECT_EQ(callee_.engine().peer_count(), 1u);

    call();
    ASSERT_TRUE(callee_.wait_for("media-connection-state", "state", "connected"));
    callee_.engine().close_window("main");
    EXPECT_EQ(callee_.engine().peer_count(), 0u);
    // Four sources were live during the call; the caller's microphone and camera remain.
    EXPECT_EQ(LocalCapture::live_sources(), 2) << "the callee's two are released";
}

// The user's own picture is served beside the peers' while a link sends it.
TEST_F(TwoPrograms, TheOwnCameraIsServedAtTheSentSizeWhileALinkSendsIt) {
    EXPECT_FALSE(caller_.engine().open_video("local/camera")) << "nothing sends it yet";
    call();
    EXPECT_EQ(MediaEngine::preview_url(CaptureDevice::camera),
              "lumora://localhost/media/local/camera");
    // A stream carries one picture and then ends, so the second picture needs a second open_video.
    for (int picture = 0; picture < 2; ++picture) {
        auto stream = caller_.engine().open_video("local/camera");
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->content_type, "image/jpeg");
        EXPECT_EQ(testing::jpeg_size(testing::read_to_end(stream->stream)),
                  std::make_pair(640, 480));
    }
    EXPECT_FALSE(caller_.engine().open_video("local/screen")) << "not shared";
    EXPECT_FALSE(caller_.engine().open_video("local/microphone"));
    EXPECT_FALSE(caller_.engine().open_video("local/"));

    auto waiting = caller_.engine().open_video("local/camera");
    ASSERT_TRUE(waiting);
    caller_.engine().close_window("main");
    // Only the return matters here, not the bytes: the window's link was the last sender, and if
    // its end left the stream open this read would block for good.
    testing::read_to_end(waiting->stream);  // ends with the capture
    EXPECT_FALSE(caller_.engine().open_video("local/camera"));
    EXPECT_FALSE(caller_.engine().capture().is_open(CaptureDevice::camera));
}

// Alone in a meeting no link sends the camera; the page's hold keeps it open for
// the user's own view, shared with the links that come, until the hold goes.
TEST_F(TwoPrograms, AHeldPreviewServesTheOwnCameraWithoutALinkUntilItIsLetGo) {
    MediaEngine& engine = caller_.engine();
    LocalCapture& capture = engine.capture();
    const std::string held = engine.open_preview("main", CaptureDevice::camera);
    ASSERT_TRUE(capture.is_open(CaptureDevice::camera));
    auto stream = engine.open_video("local/camera");
    ASSERT_TRUE(stream);
    EXPECT_EQ(testing::jpeg_size(testing::read_to_end(stream->stream)), std::make_pair(640, 480));

    // A link that comes sends the same capture, and its end leaves the hold's.
    call();
    // Still one opening: the link joined the camera that the hold had already opened.
    EXPECT_EQ(capture.openings(CaptureDevice::camera), 1);
    engine.close_peer("main", caller_id_);
    EXPECT_TRUE(capture.is_open(CaptureDevice::camera));

    // Only the page that holds it lets it go.
    engine.close_preview("chat-7", held);
    EXPECT_TRUE(capture.is_open(CaptureDevice::camera));
    engine.close_preview("main", held);
    EXPECT_FALSE(capture.is_open(CaptureDevice::camera));
    EXPECT_FALSE(engine.open_video("local/camera"));
    engine.close_preview("main", held);  // gone: nothing happens
}

TEST_F(TwoPrograms, APageThatGoesLetsItsPreviewsGoAndHoldsOnlySoMany) {
    MediaEngine& engine = caller_.engine();
    for (std::size_t i = 0; i < MediaEngine::max_previews_per_window; ++i)
        engine.open_preview("chat-7", CaptureDevice::camera);
    // The limit counts holds, not devices: all of these are for the same camera. It is kept per
    // window, so "main" can still open one below.
    EXPECT_THROW(engine.open_preview("chat-7", CaptureDevice::camera), Error);
    engine.open_preview("main", CaptureDevice::camera);
    EXPECT_EQ(engine.capture().openings(CaptureDevice::camera), 1);

    engine.close_window("chat-7");
    EXPECT_TRUE(engine.capture().is_open(CaptureDevice::camera)) << "the main window's stays";
    engine.close_window("main");
    EXPECT_FALSE(engine.capture().is_open(CaptureDevice::camera));
}

}  // namespace
}  // namespace lumora::media
