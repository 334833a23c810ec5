#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

#include "app/event_names.hpp"
#include "common/json_record.hpp"

namespace lumora {

class App;

// What an event carries when it is no record declared to the record kit.
// Nothing: the page gets null.
struct NoPayload {};
// A frame of the service passed on as it came (its sender checked by the handler, and
// any member the handler adds written in its comment); the page declares what it reads.
struct RelayedFrame {
    const nlohmann::json& frame;
};

// An event name bound to the one payload type it carries, so an emitter can send no
// other shape. Every such binding is in app/ui_event_payloads.hpp.
template <class Payload>
struct PageEvent {
    EventName name;
};

namespace ui_events_detail {
// Tells every window; a failure to emit never fails the emitter.
void emit_json(App& app, EventName event, const nlohmann::json& payload);
}  // namespace ui_events_detail

template <class Payload>
void emit_to_ui(App& app, const PageEvent<Payload>& event, const Payload& payload) {
    if constexpr (json_record::Declared<Payload>) {
        ui_events_detail::emit_json(app, event.name, nlohmann::json(json_record::write(payload)));
    } else if constexpr (std::is_same_v<Payload, RelayedFrame>) {
        ui_events_detail::emit_json(app, event.name, payload.frame);
    } else {
        static_assert(std::is_same_v<Payload, std::string>, "an event carries a record or a text");
        ui_events_detail::emit_json(app, event.name, payload);
    }
}

inline void emit_to_ui(App& app, const PageEvent<NoPayload>& event) {
    ui_events_detail::emit_json(app, event.name, nullptr);
}

}  // namespace lumora
