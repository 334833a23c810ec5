// One side of a call on the program's native engine, for a test whose other
// side is a standard WebRTC engine (a Chromium page of the calls module). It
// sends a tone and a 640x480 test picture, offers first, and speaks JSON lines:
// out {"offer"}, {"candidate"}, {"state"}, {"stats"}; in {"answer"},
// {"candidate"}, {"stats": true}, {"hangup": true}. It ends on hang-up or EOF.
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "media/peer_connection.hpp"
#include "media/signalling_records.hpp"
#include "support/peer_connection_answers.hpp"

namespace {

using namespace lumora;
using namespace lumora::media;
using nlohmann::json;

std::mutex output_mutex;

void say(const json& line) {
    std::lock_guard lock(output_mutex);
    std::cout << line.dump() << std::endl;
}

json stats_of(const ReceivedMedia& media) {
    return {{"audioPeakDb", media.audio_peak_db},
            {"videoFrames", media.video_frames},
            {"videoWidth", media.video_width},
            {"videoHeight", media.video_height}};
}

}  // namespace

int main() {
    try {
        PeerConnectionEvents events;
        events.ice_candidate = [](const IceCandidate& candidate) {
            say({{"candidate", encode(candidate)}});
        };
        events.connection_state = [](std::string_view state) { say({{"state", state}}); };
        PeerConnection connection({{}, testing::test_capture()}, std::move(events));
        connection.add_local_tracks(true, true);
        const auto offer = testing::described([&](auto done) { connection.create_offer(done); });
        testing::applied([&](auto done) { connection.set_local_description(offer, done); });
        say({{"offer", encode(offer)}});

        // The peer's candidates may come before its answer: they wait for it.
        bool answered = false;
        std::vector<IceCandidate> waiting;
        for (std::string text; std::getline(std::cin, text);) {
            const json line = json::parse(text);
            if (line.contains("answer")) {
                testing::applied([&](auto done) {
                    connection.set_remote_description(decode_session_description(line["answer"]),
                                                      done);
                });
                answered = true;
                for (const auto& candidate : waiting)
                    connection.add_ice_candidate(candidate);
                waiting.clear();
            } else if (line.contains("candidate")) {
                auto candidate = decode_ice_candidate(line["candidate"]);
                if (answered)
                    connection.add_ice_candidate(candidate);
                else
                    waiting.push_back(std::move(candidate));
            } else if (line.contains("stats")) {
                say({{"stats", stats_of(connection.received())}});
            } else if (line.contains("hangup")) {
                break;
            }
        }
        connection.close();
        say({{"closed", LocalCapture::live_sources() == 0}});
        return 0;
    } catch (const std::exception& e) {
        say({{"error", e.what()}});
        return 1;
    }
}
