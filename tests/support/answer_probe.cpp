/*
 * Numbers invocations from 0 and gathers their answers in one slot each, under a single mutex.
 * Each reply holds the shared state and not the probe, so an answer that comes after the probe is
 * gone still has a place to land.
 */
#include "support/answer_probe.hpp"

#include <chrono>

namespace lumora::testing {

AnswerProbe::AnswerProbe() : state_(std::make_shared<State>()) {}

Invocation AnswerProbe::invocation(std::string command, InvocationPayload payload,
                                   std::string window) {
    std::size_t index;
    {
        std::lock_guard lock(state_->mutex);
        index = state_->answers.size();
        state_->answers.emplace_back();
    }
    Reply reply([state = state_, index](bool resolved, nlohmann::ordered_json value) {
        std::lock_guard lock(state->mutex);
        // Only a first answer enters the order: a second one to index 0 grows answers[0] and
        // leaves the order as it was.
        if (state->answers[index].empty())
            state->order.push_back(index);
        state->answers[index].push_back({resolved, std::move(value)});
        state->answered.notify_all();
    });
    return Invocation{std::move(command), std::move(payload), std::move(window), std::move(reply)};
}

std::size_t AnswerProbe::invocation_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->answers.size();
}

// An index that was never handed out makes at() throw instead of waiting out the five seconds.
std::optional<Answer> AnswerProbe::wait(std::size_t index) const {
    std::unique_lock lock(state_->mutex);
    if (!state_->answered.wait_for(lock, std::chrono::seconds(5),
                                   [&] { return !state_->answers.at(index).empty(); })) {
        return std::nullopt;
    }
    return state_->answers[index].front();
}

std::vector<Answer> AnswerProbe::answers(std::size_t index) const {
    std::lock_guard lock(state_->mutex);
    return state_->answers.at(index);
}

std::vector<std::size_t> AnswerProbe::answer_order() const {
    std::lock_guard lock(state_->mutex);
    return state_->order;
}

}  // namespace lumora::testing
