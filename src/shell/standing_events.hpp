#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace lumora {

// The last event of each standing state the page shows (a contact's presence,
// the connection to the service), so that a page that loads later (a pop-out
// opened after the event, a page loaded again) starts from the state the other
// windows show. Other events are news and are not kept here. Main loop only.
class StandingEvents {
  public:
    // Keeps the event when it tells a standing state, in place of that state's last.
    void note(const std::string& event, const nlohmann::json& payload);
    // The kept events as {event, payload}, in the order they were last noted.
    std::vector<std::pair<std::string, nlohmann::json>> current() const;

    // A bound on the presences kept: the payloads come from the service.
    static constexpr std::size_t kept_presences = 4096;

  private:
    struct Kept {
        std::string event;
        nlohmann::json payload;
        unsigned long long order = 0;
    };
    // By the state they tell: "connection", or "contact:<key>".
    std::map<std::string, Kept> kept_;
    std::size_t presences_ = 0;
    unsigned long long next_order_ = 0;
};

}  // namespace lumora
