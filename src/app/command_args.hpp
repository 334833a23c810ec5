#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/invocation.hpp"
#include "common/error.hpp"
#include "common/json_byte_arrays.hpp"
#include "common/json_decode.hpp"

namespace lumora {

// The arguments of one invocation, read by key and decoded strictly. A read that
// fails throws lumora::Error with the "invalid args" text the page receives;
// members no argument reads are ignored.
class CommandArgs {
  public:
    CommandArgs(std::string command, InvocationPayload payload, std::string window_label = {})
        : command_(std::move(command)),
          payload_(std::move(payload)),
          window_label_(std::move(window_label)) {}

    const std::string& command() const { return command_; }
    // The window whose page invoked the command ("main", "chat-7").
    const std::string& window_label() const { return window_label_; }

    template <class Decode>
    auto required(std::string_view key, Decode decode) const
        -> std::invoke_result_t<Decode, const nlohmann::json&> {
        const nlohmann::json* member = find(key);
        if (member == nullptr) {
            throw invalid(key, "command " + command_ + " missing required key " + std::string(key));
        }
        return decoded(key, *member, decode);
    }

    // Nothing when the member is absent or null.
    template <class Decode>
    auto optional(std::string_view key, Decode decode) const
        -> std::optional<std::invoke_result_t<Decode, const nlohmann::json&>> {
        const nlohmann::json* member = find(key);
        if (member == nullptr || member->is_null())
            return std::nullopt;
        return decoded(key, *member, decode);
    }

    std::string text(std::string_view key) const { return required(key, json_decode::text); }
    std::optional<std::string> optional_text(std::string_view key) const {
        return optional(key, json_decode::text);
    }
    bool boolean(std::string_view key) const { return required(key, json_decode::boolean); }
    std::uint32_t u32(std::string_view key) const { return required(key, json_decode::u32); }
    std::int64_t i64(std::string_view key) const { return required(key, json_decode::i64); }
    nlohmann::json value(std::string_view key) const { return required(key, json_decode::any); }
    // A byte array the bridge packed while reading (common/json_byte_arrays.hpp) is
    // taken as it is; any other value is decoded element by element.
    std::vector<std::uint8_t> bytes(std::string_view key) const;

  private:
    // The member under `key`; nothing when absent. Throws for a bytes payload.
    const nlohmann::json* find(std::string_view key) const;
    Error invalid(std::string_view key, const std::string& reason) const;

    // A packed byte array reads as the array of numbers it was.
    template <class Decode>
    auto decoded(std::string_view key, const nlohmann::json& member, Decode decode) const
        -> std::invoke_result_t<Decode, const nlohmann::json&> {
        if (member.is_binary())
            return decoded_value(key, byte_array_as_numbers(member), decode);
        return decoded_value(key, member, decode);
    }

    template <class Decode>
    auto decoded_value(std::string_view key, const nlohmann::json& member, Decode decode) const
        -> std::invoke_result_t<Decode, const nlohmann::json&> {
        try {
            return decode(member);
        } catch (const json_decode::DecodeError& error) {
            throw invalid(key, error.what());
        }
    }

    std::string command_;
    InvocationPayload payload_;
    std::string window_label_;
};

}  // namespace lumora
