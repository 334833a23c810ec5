#pragma once

#include <memory>

namespace lumora {

class App;

// Indexes, in short batches each under the storage lock, the messages a
// database held before its search index existed; returns once none remain or
// storage fails (the next start goes on). Searches scan until it is done.
void fill_search_index(const std::shared_ptr<App>& app);

}  // namespace lumora
