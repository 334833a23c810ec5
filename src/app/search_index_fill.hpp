#pragma once

#include <stop_token>

namespace lumora {

class AppState;

// Indexes, in short batches each under the storage lock, the messages a
// database held before its search index existed; returns once none remain,
// storage fails (the next start goes on) or a stop is requested. Searches scan
// until it is done.
void fill_search_index(AppState& state, std::stop_token stop);

}  // namespace lumora
