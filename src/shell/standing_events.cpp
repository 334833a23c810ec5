/*
 * Folds a stream of events into one entry per state, which current plays back for a page that
 * starts late. Noting a state again overwrites its entry and moves it to the end of the order.
 */
#include "shell/standing_events.hpp"

#include <algorithm>

#include "app/event_names.hpp"

namespace lumora {
namespace {

bool is_connection_event(const std::string& event) {
    return event == events::server_connected.text() ||
           event == events::server_disconnected.text() ||
           event == events::server_connecting.text() ||
           event == events::server_authenticated.text();
}

}  // namespace

void StandingEvents::note(const std::string& event, const nlohmann::json& payload) {
    std::string state;
    if (is_connection_event(event)) {
        // "authenticated" follows "connected" and does not replace it.
        state = event == events::server_authenticated.text() ? "authentication" : "connection";
        // A lost connection ends the authentication too, so a late page is not told of both.
        if (event == events::server_disconnected.text())
            kept_.erase("authentication");
    } else if (event == events::contact_status.text() && payload.is_object() &&
               payload.contains("pk") && payload["pk"].is_string()) {
        state = "contact:" + payload["pk"].get<std::string>();
        // The bound stops only new contacts; one already kept is still updated when 4096 are held.
        if (!kept_.contains(state)) {
            if (presences_ >= kept_presences)
                return;
            ++presences_;
        }
    } else {
        return;
    }
    kept_[state] = Kept{.event = event, .payload = payload, .order = next_order_++};
}

std::vector<std::pair<std::string, nlohmann::json>> StandingEvents::current() const {
    std::vector<const Kept*> ordered;
    for (const auto& [state, kept] : kept_)
        ordered.push_back(&kept);
    // The map runs by key, which would put "authentication" ahead of "connection". Order numbers
    // are unique, so there are no ties.
    std::sort(ordered.begin(), ordered.end(),
              [](const Kept* a, const Kept* b) { return a->order < b->order; });
    std::vector<std::pair<std::string, nlohmann::json>> events;
    for (const auto* kept : ordered)
        events.emplace_back(kept->event, kept->payload);
    return events;
}

}  // namespace lumora
