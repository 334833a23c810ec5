#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace lumora {

// What the page sent as the arguments of a command: normally one JSON object,
// or raw bytes.
using InvocationPayload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// The one-shot answer slot of an invocation: it takes exactly one answer, a
// resolution with a JSON value or a rejection with an error text. Later answers
// are dropped; a reply destroyed unanswered (a task destroyed when the process
// ends) is rejected so the page never waits forever.
class Reply {
  public:
    // `resolved` tells a resolution from a rejection; a rejection's value is a
    // string. Answers keep their members in the order the handler wrote them.
    using Sink = std::function<void(bool resolved, nlohmann::ordered_json value)>;

    explicit Reply(Sink sink) : sink_(std::move(sink)) {}
    Reply(Reply&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
    Reply& operator=(Reply&& other) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();

    void resolve(nlohmann::ordered_json value) { answer(true, std::move(value)); }
    void reject(const std::string& text) { answer(false, text); }
    bool answered() const { return !sink_; }

  private:
    void answer(bool resolved, nlohmann::ordered_json value);

    Sink sink_;
};

// One command invocation as the shell hands it to the core.
struct Invocation {
    std::string command;
    InvocationPayload payload;
    std::string window_label;  // "main", "chat-7"
    Reply reply;
};

}  // namespace lumora
