#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "media/peer_connection.hpp"

namespace lumora::testing {

// The test signals of one program (a tone, a moving picture), and the screen
// of `screen` when given.
inline std::shared_ptr<media::LocalCapture> test_capture(media::ScreenAccess screen = {
                                                             std::nullopt, "no-display"}) {
    return std::make_shared<media::LocalCapture>(media::CaptureSource::test, std::move(screen));
}

// Waits for a peer connection's description: `start` gets the callback to pass
// on. An error is thrown as lumora::Error.
template <class Start>
media::SessionDescription described(Start start) {
    std::promise<media::SessionDescription> result;
    start([&](std::optional<std::string> error, media::SessionDescription description) {
        if (error)
            result.set_exception(std::make_exception_ptr(Error(*error)));
        else
            result.set_value(std::move(description));
    });
    return result.get_future().get();
}

// Waits for a peer connection's step that answers only success or an error.
template <class Start>
void applied(Start start) {
    std::promise<void> result;
    start([&](std::optional<std::string> error) {
        if (error)
            result.set_exception(std::make_exception_ptr(Error(*error)));
        else
            result.set_value();
    });
    result.get_future().get();
}

// The caller offers what it sends, the callee answers with what it sends; their
// candidates go between them by their own events.
inline void negotiate(media::PeerConnection& caller, media::PeerConnection& callee) {
    auto offer = described([&](auto done) { caller.create_offer(done); });
    applied([&](auto done) { caller.set_local_description(offer, done); });
    applied([&](auto done) { callee.set_remote_description(offer, done); });
    auto answer = described([&](auto done) { callee.create_answer(done); });
    applied([&](auto done) { callee.set_local_description(answer, done); });
    applied([&](auto done) { caller.set_remote_description(answer, done); });
}

}  // namespace lumora::testing
