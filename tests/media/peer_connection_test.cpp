#include "media/peer_connection.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/error.hpp"
#include "support/peer_connection_answers.hpp"

namespace lumora::media {
namespace {

using namespace std::chrono_literals;

template <class Condition>
bool eventually(Condition condition, std::chrono::seconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Two peer connections of one process, each handing its candidates straight to
// the other, as the signalling of a call would.
class TwoPeers : public ::testing::Test {
  protected:
    struct Side {
        std::unique_ptr<PeerConnection> connection;
        std::mutex mutex;
        std::vector<RemoteTrack> tracks;
        std::vector<std::string> states;
        std::atomic<bool> peer_gone{false};
    };

    void SetUp() override {
        connect(caller_, callee_);
        connect(callee_, caller_);
    }

    void connect(Side& side, Side& other) {
        PeerConnectionEvents events;
        events.ice_candidate = [&other](const IceCandidate& candidate) {
            if (other.connection)
                other.connection->add_ice_candidate(candidate);
        };
        events.remote_track = [&side](const RemoteTrack& track) {
            std::lock_guard lock(side.mutex);
            side.tracks.push_back(track);
        };
        events.connection_state = [&side](std::string_view state) {
            std::lock_guard lock(side.mutex);
            side.states.emplace_back(state);
        };
        events.peer_gone = [&side] { side.peer_gone = true; };
        side.connection = std::make_unique<PeerConnection>(
            PeerConnectionConfig{{}, CaptureSource::test}, std::move(events));
    }

    void negotiate() { testing::negotiate(caller(), callee()); }

    bool has_state(Side& side, std::string_view state) {
        std::lock_guard lock(side.mutex);
        return std::find(side.states.begin(), side.states.end(), state) != side.states.end();
    }

    PeerConnection& caller() { return *caller_.connection; }
    PeerConnection& callee() { return *callee_.connection; }

    void TearDown() override {
        caller_.connection.reset();
        callee_.connection.reset();
        EXPECT_EQ(PeerConnection::live_capture_sources(), 0);
    }

    Side caller_, callee_;
};

TEST_F(TwoPeers, CalleeHearsTheCallersToneAndSeesItsPictureAtTheSentSize) {
    const auto sent = caller().add_local_tracks(true, true);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(callee().add_local_tracks(true, true).size(), 2u);
    EXPECT_EQ(PeerConnection::live_capture_sources(), 4);
    negotiate();

    ASSERT_TRUE(eventually([&] { return has_state(callee_, "connected"); }));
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
    callee().add_local_tracks(true, false);
    negotiate();
    ASSERT_TRUE(eventually([&] { return callee().received().video_frames >= 1; }));

    callee().close();
    EXPECT_EQ(PeerConnection::live_capture_sources(), 2) << "the caller's two stay";
    callee().close();  // idempotent
    EXPECT_THROW(callee().add_local_tracks(true, false), Error);

    caller().close();
    EXPECT_EQ(PeerConnection::live_capture_sources(), 0);
}

// Everything a reader's end gives until the writer ends it.
std::string read_to_end(const FileDescriptor& reader) {
    std::string text;
    char chunk[4096];
    ssize_t n = 0;
    while ((n = ::read(reader.get(), chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

TEST_F(TwoPeers, RemoteVideoIsServedPictureByPictureAsJpegFilesOfTheSentSize) {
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
        frames = callee_.tracks.front().video;
    }
    ASSERT_TRUE(frames);
    for (int picture = 0; picture < 2; ++picture) {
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
    read_to_end(waiting);
    EXPECT_EQ(frames->reader_count(), 0u);
}

TEST_F(TwoPeers, TheOfferDescribesOpusAndVp8BeforeAnyBufferAndTheAnswerAcceptsBoth) {
    caller().add_local_tracks(true, true);
    const auto offer = testing::described([&](auto done) { caller().create_offer(done); });
    EXPECT_EQ(offer.type, DescriptionType::offer);
    EXPECT_NE(offer.sdp.find("a=rtpmap:111 OPUS/48000"), std::string::npos) << offer.sdp;
    EXPECT_NE(offer.sdp.find("a=rtpmap:96 VP8/90000"), std::string::npos) << offer.sdp;
    testing::applied([&](auto done) { caller().set_local_description(offer, done); });
    testing::applied([&](auto done) { callee().set_remote_description(offer, done); });
    const auto answer = testing::described([&](auto done) { callee().create_answer(done); });
    EXPECT_EQ(answer.type, DescriptionType::answer);
    EXPECT_NE(answer.sdp.find("OPUS/48000"), std::string::npos) << answer.sdp;
    EXPECT_NE(answer.sdp.find("VP8/90000"), std::string::npos) << answer.sdp;
}

TEST(PeerConnection, RefusesDescriptionsWithoutMediaAndCandidatesOutsideThem) {
    PeerConnection connection({{}, CaptureSource::test}, {});
    std::optional<std::string> error;
    connection.set_remote_description({DescriptionType::offer, "v=0\r\n"},
                                      [&](std::optional<std::string> e) { error = e; });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "media: the session description has no media");
    EXPECT_THROW(connection.add_ice_candidate({"candidate:1 1 UDP 1 192.0.2.1 9 typ host",
                                               std::string("nothing"), std::nullopt}),
                 Error);
    EXPECT_NO_THROW(connection.add_ice_candidate({"", std::nullopt, 0u}));
}

}  // namespace
}  // namespace lumora::media
