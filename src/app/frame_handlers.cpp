/*
 * Routes each text frame from the service to the handler registered for its type. dispatch parses
 * the envelope, checks its shape and passes the payload on by reference; the two relaying adders
 * register ready-made handlers that forward it to the page. An exception from a handler is not
 * caught here but reaches dispatch's caller.
 */
#include "app/frame_handlers.hpp"

#include <stdexcept>

#include "app/ui_events.hpp"
#include "common/error.hpp"
#include "common/json_depth.hpp"
#include "common/log.hpp"

namespace lumora {

void FrameHandlers::add(std::string_view type, FrameHandler handler) {
    if (!handlers_.emplace(std::string(type), std::move(handler)).second)
        throw std::logic_error("frame type " + std::string(type) + " has two handlers");
}

void FrameHandlers::add_pass_through(std::string_view type, PageEvent<RelayedFrame> event) {
    add(type,
        [event](const std::shared_ptr<App>& app, std::string_view, const nlohmann::json& payload) {
            emit_to_ui(*app, event, {.frame = payload});
        });
}

void FrameHandlers::add_wrapped(std::string_view type, PageEvent<WrappedFramePayload> event) {
    add(type, [event](const std::shared_ptr<App>& app, std::string_view frame_type,
                      const nlohmann::json& payload) {
        // The frame type travels along so the page can tell apart types that share one event.
        emit_to_ui(*app, event, {.payload = payload, .type = std::string(frame_type)});
    });
}

const FrameHandler* FrameHandlers::find(std::string_view type) const {
    const auto it = handlers_.find(type);
    return it == handlers_.end() ? nullptr : &it->second;
}

void FrameHandlers::dispatch(const std::shared_ptr<App>& app, std::string_view frame) const {
    nlohmann::json envelope;
    try {
        envelope = parse_untrusted_json(frame);
    } catch (const Error&) {
        return;  // no JSON, or nested too deeply to be used safely
    }
    if (!envelope.is_object())
        return;
    const auto type_it = envelope.find("type");
    const auto payload_it = envelope.find("payload");
    // The payload must be present but may be of any JSON kind: {"type":"typing","payload":null}
    // still reaches its handler.
    if (type_it == envelope.end() || !type_it->is_string() || payload_it == envelope.end())
        return;
    // Refers into envelope, as the payload does, so a handler must copy what it needs after it
    // returns.
    const std::string& type = type_it->get_ref<const std::string&>();
    if (const FrameHandler* handler = find(type)) {
        (*handler)(app, type, *payload_it);
    } else {
        log::server()->debug("Unknown server WS event: {}", type);
    }
}

}  // namespace lumora
