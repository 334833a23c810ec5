/*
 * Keeps the queues between handing in a row, posting it and writing its outcome, under one mutex.
 * A lane's running flag ties push to take, and writing_ ties push_outcome to take_outcomes: a
 * caller told to start a coroutine must do so, or that queue stays unserved. A job counts in
 * unwritten_ from its push until written() covers its outcome.
 */
#include "messaging/outbox_lanes.hpp"

#include <algorithm>

namespace lumora {

OutboxLanes::Admitted OutboxLanes::push(LaneJob& job, std::int64_t now) {
    std::lock_guard lock(mutex_);
    // Counted even if the lane is held: the caller then hands in a held-back outcome, which
    // written() subtracts too.
    ++unwritten_;
    Lane& lane = lanes_[job.row.target];
    // With a hold until 100, a push at 99 is held and one at 100 goes in.
    if (lane.held_until && now < *lane.held_until)
        return {Admission::held, *lane.held_until};
    lane.held_until.reset();
    lane.jobs.push_back(std::move(job));
    if (lane.running)
        return {Admission::queued};
    lane.running = true;
    return {Admission::start_runner};
}

std::vector<LaneJob> OutboxLanes::take(const std::string& target, std::size_t limit) {
    std::vector<LaneJob> taken;
    std::lock_guard lock(mutex_);
    const auto found = lanes_.find(target);
    if (found == lanes_.end())
        return taken;
    Lane& lane = found->second;
    const std::size_t count = std::min(limit, lane.jobs.size());
    taken.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        taken.push_back(std::move(lane.jobs.front()));
        lane.jobs.pop_front();
    }
    if (taken.empty()) {
        // Cleared under the lock that saw the lane empty, so no push can slip in unserved. A held
        // lane stays in the map, or its hold would be lost.
        lane.running = false;
        if (!lane.held_until)
            lanes_.erase(found);
    }
    return taken;
}

void OutboxLanes::hold(const std::string& target, std::int64_t until) {
    std::lock_guard lock(mutex_);
    lanes_[target].held_until = until;
}

bool OutboxLanes::push_outcome(PostOutcome outcome) {
    std::lock_guard lock(mutex_);
    outcomes_.push_back(std::move(outcome));
    const bool start = !writing_;
    writing_ = true;
    return start;
}

std::vector<PostOutcome> OutboxLanes::take_outcomes() {
    std::vector<PostOutcome> taken;
    std::lock_guard lock(mutex_);
    taken.swap(outcomes_);
    if (taken.empty())
        writing_ = false;
    return taken;
}

void OutboxLanes::written(std::size_t count) {
    {
        std::lock_guard lock(mutex_);
        // Clamped because the unsigned count would wrap below zero.
        unwritten_ -= std::min(count, unwritten_);
    }
    all_written_.notify_all();
}

bool OutboxLanes::wait_until_written(std::stop_token stop, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return all_written_.wait_for(lock, stop, limit, [this] { return unwritten_ == 0; });
}

void OutboxLanes::shutdown() {
    // Declared before the lock, so the clients they hold go after it is released.
    std::map<std::string, Lane> dropped_lanes;
    std::vector<PostOutcome> dropped_outcomes;
    std::lock_guard lock(mutex_);
    dropped_lanes.swap(lanes_);
    dropped_outcomes.swap(outcomes_);
}

}  // namespace lumora
