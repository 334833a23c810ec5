#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stop_token>

namespace lumora {

class App;

// The most rows one pass of the worker takes; a larger backlog takes several passes.
inline constexpr std::int64_t outbox_pass_rows = 25;

// One pass over the due outbox rows: while the WebSocket is up each "direct" or
// "file" row is claimed and handed to a delivery; otherwise (or for a row of
// another kind) it is put off on the retry schedule with the error "offline".
// Answers how many rows it handed to deliveries.
std::size_t run_outbox_pass(const std::shared_ptr<App>& app);

// Passes one after another for as long as each hands a whole pass of rows to
// deliveries, the next once those deliveries have ended (waiting at most
// `delivery_wait` for them): a backlog goes out as fast as the service takes it
// rather than a pass's rows every 2 s, and no faster. Returns after a pass that
// was not full, a wait that ran out, or the stop.
void run_outbox_passes(const std::shared_ptr<App>& app, std::stop_token stop,
                       std::chrono::milliseconds delivery_wait);

// Once a connection has opened since `connections_seen` (the count of the server
// client's connections it last saw), every row put off on the retry schedule is
// due at once: after an outage the queue goes out with the connection, not when
// its back-off (up to minutes) runs out.
void bring_outbox_forward_on_connect(App& app, std::uint64_t& connections_seen);

// The worker thread's body, run through App::run_in_background: puts rows a
// previous run left "sending" back in the queue, runs its first passes 2 s later
// (above, waiting at most the 2 s for a pass's deliveries) and then sleeps,
// through the App's sleeper, until the earliest queued row is due (at least 2 s
// after the passes, at most 10 minutes) or the AppState's `outbox_wake` is
// notified; each round first brings the queue forward on a new connection.
// Returns once `stop` is requested; the wait between rounds ends at the request.
// Each pass holds the App only while it runs, so the App can close while the
// worker waits.
void outbox_worker(App& app, std::stop_token stop);

}  // namespace lumora
