#include "app/search_index_fill.hpp"

#include <chrono>
#include <thread>

#include "app/app_state.hpp"
#include "common/error.hpp"
#include "common/log.hpp"

namespace lumora {
namespace {

// About 20 ms of work each: commands wait at most that long for storage.
constexpr std::int64_t rows_per_batch = 1000;
// Between batches, so commands queued on the lock get it first.
constexpr std::chrono::milliseconds pause{5};

}  // namespace

void fill_search_index(AppState& state, std::stop_token stop) {
    try {
        while (!stop.stop_requested() &&
               state.storage.lock()->index_messages_for_search(rows_per_batch))
            std::this_thread::sleep_for(pause);
    } catch (const Error& error) {
        log::storage()->warn("Search index: not filled: {}", error.what());
    }
}

}  // namespace lumora
