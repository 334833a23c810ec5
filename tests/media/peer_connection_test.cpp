/*
 * Connects pairs of PeerConnection objects inside one process and checks what arrives, what is
 * released on closing and which inputs are refused. connect() wires a Side so that its candidates
 * go straight to the other Side, while its tracks, states and peer-gone notice are stored for the
 * test to look at; testing::negotiate() then sets up the call. Media and states arrive in their
 * own time, so tests poll with eventually(). Device release is checked through
 * LocalCapture::live_sources(), a total over all captures of the process, so a source left open by
 * one test would upset the counts of the next.
 */
#include "media/peer_connection.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/error.hpp"
#include "pictures.hpp"
#include "private_x_display.hpp"
#include "support/peer_connection_answers.hpp"

namespace lumora::media {
namespace {

using namespace std::chrono_literals;
using testing::read_to_end;

// Polls every 20 ms. The condition is tested before the clock, so it runs at least once, and one
// that comes true during the last sleep still counts.
template <class Condition>
bool eventually(Condition condition, std::chrono::seconds limit = 20s) {
    // A steady clock keeps a change of the system time from stretching or cutting the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// One side of a link, with what it was told.
struct Side {
    std::unique_ptr<PeerConnection> connection;
    // Guards tracks and states, which the connection's callbacks fill while the test reads them.
    // peer_gone is atomic and needs no lock.
    std::mutex mutex;
    std::vector<RemoteTrack> tracks;
    std::vector<std::string> states;
    std::atomic<bool> peer_gone{false};
};

// `side`'s connection, sending from `capture`, hands its candidates straight to
// `other`, as the signalling of a call would.
void connect(Side& side, Side& other, std::shared_ptr<LocalCapture> capture) {
    PeerConnectionEvents events;
    // The callbacks hold both Sides by reference, so the two must outlive the connection made
    // here.
    events.ice_candidate = [&other](const IceCandidate& candidate) {
        // The first Side to be connected has a partner without a connection yet, and teardown
        // resets one before the other; a candidate that comes then is dropped.
        if (other.connection)
            other.connection->add_ice_candidate(candidate);
    };
    events.remote_track = [&side](const RemoteTrack& track) {
        std::lock_guard lock(side.mutex);
        side.tracks.push_back(track);
    };
    events.connection_state = [&side](std::string_view state) {
        std::lock_guard lock(side.mutex);
        // States are appended and never replaced, which gives has_state() the whole history to
        // search.
        side.states.emplace_back(state);
    };
    events.peer_gone = [&side] { side.peer_gone = true; };
    side.connection = std::make_unique<PeerConnection>(PeerConnectionConfig{{}, std::move(capture)},
                                                       std::move(events));
}

// True means that the state was reached at some time, not that it still holds.
bool has_state(Side& side, std::string_view state) {
    std::lock_guard lock(side.mutex);
    return std::find(side.states.begin(), side.states.end(), state) != side.states.end();
}

// Pictures of that size arrive, more than `after` so far.
bool receives_pictures(PeerConnection& connection, int width, int height, std::uint64_t after = 0) {
    return eventually([&] {
        const auto media = connection.received();
        // Count and size come from one snapshot. The margin asks for more than five further
        // pictures: with `after` at 120, the 126th is the first that passes.
        return media.video_frames > after + 5 && media.video_width == width &&
               media.video_height == height;
    });
}

// Two peer connections of one process, each of a program of its own.
class TwoPeers : public ::testing::Test {
  protected:
    void SetUp() override {
        // Uses whatever caller_capture_ holds at this moment, so a derived fixture can put in
        // another capture before it calls this SetUp.
        connect(caller_, callee_, caller_capture_);
        connect(callee_, caller_, testing::test_capture());
    }

    void negotiate() { testing::negotiate(caller(), callee()); }

    PeerConnection& caller() { return *caller_.connection; }
    PeerConnection& callee() { return *callee_.connection; }

    void TearDown() override {
        // Both connections go while both Sides still exist, because each one's callbacks refer to
        // the two of them.
        caller_.connection.reset();
        callee_.connection.reset();
        EXPECT_EQ(LocalCapture::live_sources(), 0);
    }

    // Kept by the fixture so that tests can ask which of the caller's devices are open.
    std::shared_ptr<LocalCapture> caller_capture_ = testing::test_capture();
    Side caller_, callee_;
};

TEST_F(TwoPeers, CalleeHearsTheCallersToneAndSeesItsPictureAtTheSentSize) {
    const auto sent = caller().add_local_tracks(true, true);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(callee().add_local_tracks(true, true).size(), 2u);
    // A microphone and a camera for each of the two captures. They are open as soon as the tracks
    // are added, before any negotiation.
    EXPECT_EQ(LocalCapture::live_sources(), 4);
    negotiate();

    ASSERT_TRUE(eventually([&] { return has_state(callee_, "connected"); }));
    // Sound and picture may start at different times, so both are awaited in one condition. The
    // peak level tells the tone from silence.
    ASSERT_TRUE(eventually([&] {
        const auto media = callee().received();
        return media.audio_peak_db > -30 && media.video_frames >= 10;
    })) << "peak "
        << callee().received().audio_peak_db << " dB, " << callee().received().video_frames
        << " frames";
    const auto media = callee().received();
    EXPECT_EQ(media.video_width, 640);
    EXPECT_EQ(media.video_height, 480);
    // Both ways: the caller receives the callee's tracks too.
    ASSERT_TRUE(eventually([&] { return caller().received().video_frames >= 10; }));
}

TEST_F(TwoPeers, ClosingEitherSideReleasesItsDevicesAndEndsItsEvents) {
    caller().add_local_tracks(true, true);
    // The callee sends sound only, so three sources are live in all and two remain once it closes.
    callee().add_local_tracks(true, false);
    negotiate();
    ASSERT_TRUE(eventually([&] { return callee().received().video_frames >= 1; }));

    callee().close();
    EXPECT_EQ(LocalCapture::live_sources(), 2) << "the caller's two stay";
    callee().close();  // idempotent
    // A closed connection cannot be used again: adding tracks throws instead of reopening the
    // devices.
    EXPECT_THROW(callee().add_local_tracks(true, false), Error);

    caller().close();
    EXPECT_EQ(LocalCapture::live_sources(), 0);
}

TEST_F(TwoPeers, RemoteVideoIsServedPictureByPictureAsJpegFilesOfTheSentSize) {
    // Only video is sent, so the first track the callee is told of must be the video one.
    caller().add_local_tracks(false, true);
    negotiate();
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(callee_.mutex);
        return !callee_.tracks.empty();
    }));
    std::shared_ptr<VideoFrames> frames;
    {
        std::lock_guard lock(callee_.mutex);
        ASSERT_EQ(callee_.tracks.front().kind, TrackKind::video);
        // The pointer is copied under the lock and used after it. Sharing ownership also lets the
        // test ask for reader_count() once the connection is closed.
        frames = callee_.tracks.front().video;
    }
    ASSERT_TRUE(frames);
    for (int picture = 0; picture < 2; ++picture) {
        // Each reader yields one whole picture and then the end of its stream, so every round
        // opens a new one.
        const std::string jpeg = read_to_end(frames->open_reader());
        ASSERT_GT(jpeg.size(), 4u);
        EXPECT_TRUE(jpeg.starts_with("\xff\xd8")) << "start of image";
        EXPECT_TRUE(jpeg.ends_with("\xff\xd9")) << "end of image";
    }
    EXPECT_EQ(callee().received().video_width, 640);
    EXPECT_EQ(callee().received().video_height, 480);

    // A track that ends ends its waiting readers (the read returns).
    FileDescriptor waiting = frames->open_reader();
    callee().close();
    // Would block for good if closing the connection left the writing end open.
    read_to_end(waiting);
    EXPECT_EQ(frames->reader_count(), 0u);
}

TEST_F(TwoPeers, TheOfferDescribesOpusAndVp8BeforeAnyBufferAndTheAnswerAcceptsBoth) {
    caller().add_local_tracks(true, true);
    // Asked for straight after the tracks are added, with no wait for sound or pictures, so the
    // codecs must be known without them.
    const auto offer = testing::described([&](auto done) { caller().create_offer(done); });
    EXPECT_EQ(offer.type, DescriptionType::offer);
    EXPECT_NE(offer.sdp.find("a=rtpmap:111 OPUS/48000"), std::string::npos) << offer.sdp;
    EXPECT_NE(offer.sdp.find("a=rtpmap:96 VP8/90000"), std::string::npos) << offer.sdp;
    testing::applied([&](auto done) { caller().set_local_description(offer, done); });
    // An answer can only be created once the offer is in place as the remote description.
    testing::applied([&](auto done) { callee().set_remote_description(offer, done); });
    const auto answer = testing::described([&](auto done) { callee().create_answer(done); });
    EXPECT_EQ(answer.type, DescriptionType::answer);
    // Only the codec names are looked for here; the payload numbers 111 and 96 are checked in the
    // offer alone.
    EXPECT_NE(answer.sdp.find("OPUS/48000"), std::string::npos) << answer.sdp;
    EXPECT_NE(answer.sdp.find("VP8/90000"), std::string::npos) << answer.sdp;
}

TEST(PeerConnection, RefusesDescriptionsWithoutMediaAndCandidatesOutsideThem) {
    PeerConnection connection({{}, testing::test_capture()}, {});
    std::optional<std::string> error;
    // The error is read right after the call without waiting, so the refusal has to reach the
    // callback before set_remote_description returns. The text has a version line but no media
    // section.
    connection.set_remote_description({DescriptionType::offer, "v=0\r\n"},
                                      [&](std::optional<std::string> e) { error = e; });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "media: the session description has no media");
    // No media section goes by this mid, and there is no index to fall back on.
    EXPECT_THROW(connection.add_ice_candidate({"candidate:1 1 UDP 1 192.0.2.1 9 typ host",
                                               std::string("nothing"), std::nullopt}),
                 Error);
    // An empty candidate string is WebRTC's mark for the end of candidates. It is accepted even
    // though no description has been applied.
    EXPECT_NO_THROW(connection.add_ice_candidate({"", std::nullopt, 0u}));
}

// One program calling two others, as in a meeting of three: both links send
// the one capture, which stays open until the last of them ends.
TEST(SharedCapture, EveryLinkSendsTheOneCaptureUntilTheLastEnds) {
    auto capture = testing::test_capture();
    // to_bob and to_carol are the two links of the calling program and share its capture; bob and
    // carol are the far ends, each with a capture of its own.
    Side to_bob, bob, to_carol, carol;
    connect(to_bob, bob, capture);
    connect(bob, to_bob, testing::test_capture());
    connect(to_carol, carol, capture);
    connect(carol, to_carol, testing::test_capture());
    to_bob.connection->add_local_tracks(true, true);
    to_carol.connection->add_local_tracks(true, true);
    // The second link joins the devices that the first one opened. Bob and Carol add no tracks, so
    // their captures contribute nothing to the live count.
    EXPECT_EQ(capture->openings(CaptureDevice::camera), 1);
    EXPECT_EQ(capture->openings(CaptureDevice::microphone), 1);
    EXPECT_EQ(LocalCapture::live_sources(), 2) << "one microphone and one camera";
    testing::negotiate(*to_bob.connection, *bob.connection);
    testing::negotiate(*to_carol.connection, *carol.connection);
    for (Side* receiver : {&bob, &carol}) {
        EXPECT_TRUE(receives_pictures(*receiver->connection, 640, 480));
        EXPECT_TRUE(
            eventually([&] { return receiver->connection->received().audio_peak_db > -30; }));
    }

    to_bob.connection->close();
    EXPECT_TRUE(capture->is_open(CaptureDevice::camera)) << "Carol is still sent the camera";
    // The frame count is taken after the close, so pictures that Carol got earlier cannot satisfy
    // the check.
    EXPECT_TRUE(
        receives_pictures(*carol.connection, 640, 480, carol.connection->received().video_frames));
    to_carol.connection->close();
    EXPECT_FALSE(capture->is_open(CaptureDevice::camera));
    EXPECT_FALSE(capture->is_open(CaptureDevice::microphone));
    EXPECT_EQ(LocalCapture::live_sources(), 0);
    // The camera stayed open from the first link to the last; it was not closed and opened again
    // in between.
    EXPECT_EQ(capture->openings(CaptureDevice::camera), 1);
}

// The screen of a private X display, 800x600, in place of the 640x480 camera.
class ScreenSharing : public TwoPeers {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running; TearDown still runs and copes
        // with connections that were never made.
        ASSERT_FALSE(display_.name().empty()) << "Xvfb did not start";
        // Must come before TwoPeers::SetUp, which hands the capture to the caller's connection.
        caller_capture_ = testing::test_capture({display_.name(), ""});
        TwoPeers::SetUp();
    }

    // A member of the derived class starts after the base's caller_capture_ is built, so the
    // display name can reach the capture only in SetUp.
    testing::PrivateXDisplay display_{"800x600"};
};

TEST_F(ScreenSharing, TheScreenReplacesTheCameraInTheOutgoingVideoAndGivesWayBack) {
    caller().add_local_tracks(true, true);
    negotiate();
    ASSERT_TRUE(receives_pictures(callee(), 640, 480));

    const auto sharing = caller().set_video_source(CaptureDevice::screen);
    ASSERT_TRUE(sharing);
    EXPECT_EQ(sharing->device, CaptureDevice::screen);
    // No second negotiation takes place. The change from 640x480 to 800x600 at the receiver shows
    // that the same outgoing video now carries the screen.
    EXPECT_TRUE(receives_pictures(callee(), 800, 600, callee().received().video_frames))
        << callee().received().video_width << "x" << callee().received().video_height;
    EXPECT_FALSE(caller_capture_->is_open(CaptureDevice::camera)) << "nothing else sends it";
    auto preview = caller_capture_->preview(CaptureDevice::screen);
    ASSERT_TRUE(preview);
    EXPECT_EQ(testing::jpeg_size(read_to_end(preview->open_reader())), std::make_pair(800, 600));

    caller().set_video_source(CaptureDevice::camera);
    EXPECT_TRUE(receives_pictures(callee(), 640, 480, callee().received().video_frames));
    EXPECT_FALSE(caller_capture_->is_open(CaptureDevice::screen));
    // has_state() searches the history, so it only proves that the link came up; the unset
    // peer_gone shows that the callee was not told of its peer leaving during the switches.
    EXPECT_TRUE(has_state(callee_, "connected"));
    EXPECT_FALSE(callee_.peer_gone);
}

TEST(VideoSource, ALinkWithoutVideoOrWithoutAScreenKeepsWhatItSends) {
    auto capture = testing::test_capture();  // no display
    Side side, other;
    // `other` never gets a connection; it is only there as the target of the candidates.
    connect(side, other, capture);
    // Without outgoing video the result is empty, not an exception, even though this capture has
    // no screen either.
    EXPECT_FALSE(side.connection->set_video_source(CaptureDevice::screen)) << "no video sent";
    side.connection->add_local_tracks(false, true);
    // Now there is video to replace, so the screen that cannot be opened is an error, and the link
    // goes back to the camera.
    EXPECT_THROW(side.connection->set_video_source(CaptureDevice::screen), Error);
    EXPECT_TRUE(capture->is_open(CaptureDevice::camera)) << "the camera is sent again";
    EXPECT_THROW(side.connection->set_video_source(CaptureDevice::microphone), Error);
    side.connection->close();
    EXPECT_EQ(LocalCapture::live_sources(), 0);
}

}  // namespace
}  // namespace lumora::media
