#pragma once

#include <boost/asio/execution_context.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "server/direct_delivery.hpp"
#include "storage/records.hpp"

namespace lumora {

class ServerClient;

// A claimed outbox row waiting for its post, with the client it goes through.
struct LaneJob {
    std::shared_ptr<ServerClient> client;
    OutboxItem row;
    std::string log_prefix;  // put before the text of a failure
};

// What became of a row's post, waiting to be written down.
struct PostOutcome {
    OutboxItem row;
    // None: the service accepted the post, which went to `post`.
    std::optional<DeliveryError> failure;
    DirectPost post;
    // Not posted at all: an earlier row of its lane failed in passing, and this one
    // waits behind it so that the two still arrive in order.
    bool held_back = false;
    // For a row held back: when the row it waits behind is tried again.
    std::int64_t retry_at = 0;
};

// A row not posted, queued again for `retry_at` behind the row it waits for.
inline PostOutcome held_back_outcome(OutboxItem row, std::int64_t retry_at) {
    return PostOutcome{.row = std::move(row),
                       .failure = std::nullopt,
                       .post = {},
                       .held_back = true,
                       .retry_at = retry_at};
}

// The deliveries in flight, kept with the runtime's context (one per App) as an
// asio service:
// - one lane per recipient: the service's chat shows posts in the order they
//   arrive, and posts sent side by side arrive in any order, so a lane is posted
//   one row after another, in the order the rows were handed in; only the lane's
//   runner takes from it. After a passing failure the lane is held until the
//   failed row's next try: what is handed in meanwhile waits for that time too, so
//   nothing overtakes the failed row;
// - the outcomes of the posts, written down by one writer at a time, as many in
//   one commit as have come meanwhile: a commit per post would hold storage (and
//   the window's loop, which sends through it) for most of a burst.
class OutboxLanes final : public boost::asio::execution_context::service {
  public:
    static inline boost::asio::execution_context::id id;

    explicit OutboxLanes(boost::asio::execution_context& context) : service(context) {}

    enum class Admission {
        start_runner,  // the lane was idle: the caller starts its runner
        queued,        // behind the rows the lane's runner is posting
        held,          // not to be posted before the lane's hold ends
    };
    struct Admitted {
        Admission admission;
        std::int64_t held_until = 0;  // for `held`
    };
    // Adds the job at the end of its recipient's lane, unless the lane is held at
    // `now` (the clock of the retry schedule); the job then stays with the caller.
    Admitted push(LaneJob& job, std::int64_t now);
    // The first rows of the lane, at most `limit`, taken out of it. Empty when the
    // lane had none left, which ends its runner: the next push starts a new one.
    std::vector<LaneJob> take(const std::string& target, std::size_t limit);
    // Holds the lane until `until`: pushes before then are refused as `held`.
    void hold(const std::string& target, std::int64_t until);

    // Adds an outcome to write down. True when no writer runs: the caller starts one.
    bool push_outcome(PostOutcome outcome);
    // Every outcome waiting, taken out. Empty when none was left, which ends the
    // writer: the next push starts a new one.
    std::vector<PostOutcome> take_outcomes();
    // The writer wrote down `count` outcomes taken before.
    void written(std::size_t count);
    // Waits until every job pushed so far has its outcome written down; false when
    // `limit` passed or the stop was requested first.
    bool wait_until_written(std::stop_token stop, std::chrono::milliseconds limit);

  private:
    // What still waits when the runtime ends stays "sending" in storage, and is
    // queued again at the next start (a post already accepted is recognised by its
    // client id).
    void shutdown() override;

    struct Lane {
        std::deque<LaneJob> jobs;
        bool running = false;
        std::optional<std::int64_t> held_until;
    };

    std::mutex mutex_;
    std::map<std::string, Lane> lanes_;
    std::vector<PostOutcome> outcomes_;
    bool writing_ = false;
    // Jobs pushed whose outcome is not yet written down.
    std::size_t unwritten_ = 0;
    std::condition_variable_any all_written_;
};

}  // namespace lumora
