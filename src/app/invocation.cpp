#include "app/invocation.hpp"

namespace lumora {

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        if (sink_)
            answer(false, "Command was dropped unanswered");
        sink_ = std::exchange(other.sink_, nullptr);
    }
    return *this;
}

Reply::~Reply() {
    if (sink_)
        answer(false, "Command was dropped unanswered");
}

void Reply::answer(bool resolved, nlohmann::ordered_json value) {
    // Taken out before the call, so that a sink that throws still answers once.
    auto sink = std::exchange(sink_, nullptr);
    if (sink)
        sink(resolved, std::move(value));
}

}  // namespace lumora
