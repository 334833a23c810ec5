#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/invocation.hpp"

namespace lumora::testing {

struct Answer {
    bool resolved = false;
    nlohmann::ordered_json value;
};

// Makes invocations whose answers it collects, from any thread: every answer is
// kept, so a test sees a second answer as well as a missing one.
class AnswerProbe {
  public:
    AnswerProbe();

    // An invocation whose reply lands in this probe under the returned index.
    Invocation invocation(std::string command, InvocationPayload payload = nlohmann::json::object(),
                          std::string window = "main");
    std::size_t invocation_count() const;

    // The first answer of invocation `index`, waiting a few real seconds at most.
    std::optional<Answer> wait(std::size_t index) const;
    // Every answer of invocation `index` so far.
    std::vector<Answer> answers(std::size_t index) const;
    // Indices of invocations in the order their first answers came.
    std::vector<std::size_t> answer_order() const;

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable answered;
        std::vector<std::vector<Answer>> answers;
        std::vector<std::size_t> order;
    };
    std::shared_ptr<State> state_;
};

}  // namespace lumora::testing
