/*
 * Serves the pages' updater calls by turning each one into a closure that a single worker thread
 * runs in arrival order. `run` builds the closure on the caller's thread, wraps it so that an
 * exception becomes a rejected reply, queues it and wakes `work`. The queue is shared by both
 * threads and is touched only under the mutex, while the job itself runs with the mutex released.
 */
#include "shell/updater_operations.hpp"

#include "common/error.hpp"
#include "common/log.hpp"

namespace lumora {
namespace {

constexpr std::string_view check_operation = "plugin:updater|check";
constexpr std::string_view install_operation = "plugin:updater|download_and_install";

// Called while the job is being built, so a missing or non-string version throws out of `run` on
// the caller's thread and nothing is queued.
std::string version_argument(const std::string& name, const nlohmann::json& args) {
    auto it = args.find("version");
    if (it == args.end() || !it->is_string()) {
        throw Error("invalid args `version` for command `" + name + "`: expected a string");
    }
    return it->get<std::string>();
}

// A chunk of 4096 bytes gives {"event": "Progress", "data": {"chunkLength": 4096}}.
nlohmann::json progress_payload(const char* event, nlohmann::json data) {
    return {{"event", event}, {"data", std::move(data)}};
}

}  // namespace

// The thread may enter `work` before this constructor returns; the mutex, condition and queue are
// declared before `worker_`, so they already exist by then.
UpdaterOperations::UpdaterOperations(std::shared_ptr<Updater> updater)
    : updater_(std::move(updater)),
      worker_([this](std::stop_token stop) { work(std::move(stop)); }) {}

UpdaterOperations::~UpdaterOperations() {
    worker_.request_stop();
    worker_.join();
    // The replies of queued operations reject themselves when dropped.
}

bool UpdaterOperations::provides(const std::string& name) {
    return name == check_operation || name == install_operation;
}

// Treats every name but the check as an install, so callers have to ask `provides` first.
void UpdaterOperations::run(const std::string& name, const nlohmann::json& args, EmitToCaller emit,
                            std::shared_ptr<BridgeReply> reply) {
    std::function<void()> job;
    if (name == check_operation) {
        // The job holds its own shared pointers, which keep the updater and the reply alive until
        // it has run.
        job = [updater = updater_, reply] {
            auto found = updater->check();
            if (!found) {
                // Null tells the page that there is no update.
                reply->resolve(nullptr);
                return;
            }
            reply->resolve({{"version", found->version},
                            {"body", found->notes},
                            {"date", found->pub_date},
                            {"installable", updater->installs_updates()}});
        };
    } else {
        job = [updater = updater_, reply, emit = std::move(emit),
               version = version_argument(name, args)] {
            // The callbacks refer to the job's own `emit`, so they must not be kept beyond the
            // download call below.
            UpdateProgress progress{
                .started =
                    [&emit](std::optional<std::uint64_t> length) {
                        // Starts as an empty object so that an unknown length sends {} rather than
                        // null.
                        nlohmann::json data = nlohmann::json::object();
                        if (length) {
                            data["contentLength"] = *length;
                        }
                        emit(update_progress_event, progress_payload("Started", data));
                    },
                .progress =
                    [&emit](std::size_t chunk) {
                        emit(update_progress_event,
                             progress_payload("Progress", {{"chunkLength", chunk}}));
                    },
                .finished =
                    [&emit] {
                        emit(update_progress_event,
                             progress_payload("Finished", nlohmann::json::object()));
                    },
            };
            updater->download_and_install(version, progress);
            reply->resolve(nullptr);
        };
    }
    {
        std::lock_guard lock(mutex_);
        // An exception leaving the thread's function would end the process, so it is turned into a
        // rejection here.
        queue_.push_back([job = std::move(job), reply, name] {
            try {
                job();
            } catch (const std::exception& e) {
                log::lib()->warn("[updater] {} failed: {}", name, e.what());
                reply->reject(e.what());
            }
        });
    }
    wake_.notify_one();
}

void UpdaterOperations::work(std::stop_token stop) {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); })) {
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Run outside the lock, so `run` can queue more during a long download.
        job();
    }
}

}  // namespace lumora
