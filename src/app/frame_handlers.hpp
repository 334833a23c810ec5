#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/ui_event_payloads.hpp"
#include "common/error.hpp"

namespace lumora {

class App;

// Thrown by a handler for a frame the program could not keep (a message that
// storage could not write, as on a full disk). The connection then ends before
// it reads on, so no pong confirms the frame, and the service hands it over
// again on the next connection, as it does the messages of a user who was offline.
class FrameNotKept : public Error {
  public:
    using Error::Error;
};

// Handles the payload of one incoming frame type. It may throw: the caller logs
// the failure and drops that frame alone.
using FrameHandler = std::function<void(const std::shared_ptr<App>& app, std::string_view type,
                                        const nlohmann::json& payload)>;

// The handlers of the service's WebSocket frames, by frame type. Each subsystem
// adds the types it understands at start-up, as it adds its commands.
class FrameHandlers {
  public:
    // Throws std::logic_error for a type added twice: a mistake in the program.
    void add(std::string_view type, FrameHandler handler);
    // The payload goes to the page unchanged as `event`.
    void add_pass_through(std::string_view type, PageEvent<RelayedFrame> event);
    // The page gets {payload, type} as `event`, so several types can share it.
    void add_wrapped(std::string_view type, PageEvent<WrappedFramePayload> event);

    const FrameHandler* find(std::string_view type) const;

    // One text frame {type, payload}, in arrival order. A frame that is no such
    // object, nests deeper than max_json_depth, or is of a type nobody added, is
    // dropped; nothing of it is copied before the depth is known.
    void dispatch(const std::shared_ptr<App>& app, std::string_view frame) const;

  private:
    std::map<std::string, FrameHandler, std::less<>> handlers_;
};

}  // namespace lumora
