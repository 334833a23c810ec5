#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "shell/page_bridge.hpp"
#include "shell/updater.hpp"

namespace lumora {

// The event a download's progress reaches the calling page with:
// {"event": "Started" | "Progress" | "Finished", "data": {...}}.
inline constexpr const char* update_progress_event = "updater-download-progress";

// The pages' updater operations ("plugin:updater|check" and
// "plugin:updater|download_and_install"), run one at a time on a thread of their
// own so the main loop never waits for the network. Each answers its invocation
// once; a download reports its progress to the page that asked.
class UpdaterOperations {
  public:
    using EmitToCaller = std::function<void(const std::string& event, const nlohmann::json&)>;

    explicit UpdaterOperations(std::shared_ptr<Updater> updater);
    UpdaterOperations(const UpdaterOperations&) = delete;
    UpdaterOperations& operator=(const UpdaterOperations&) = delete;
    // Waits for the running operation; queued ones are rejected.
    ~UpdaterOperations();

    static bool provides(const std::string& name);
    void run(const std::string& name, const nlohmann::json& args, EmitToCaller emit,
             std::shared_ptr<BridgeReply> reply);

  private:
    void work(std::stop_token stop);

    std::shared_ptr<Updater> updater_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::function<void()>> queue_;
    std::jthread worker_;  // last: it stops and joins before the members above go
};

}  // namespace lumora
