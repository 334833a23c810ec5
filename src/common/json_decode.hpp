#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "common/error.hpp"

// Strict decoders from JSON values to the program's types. nlohmann::json's own
// get<> converts silently (1.5 -> 1, -1 -> 4294967295 as u32, 300 -> 44 as a
// byte); these refuse every value outside the type instead, with a reader message.
namespace lumora::json_decode {

// What a decoder refused a value for: its JSON type, or a value of that type that the
// decoded type does not take (a number out of range, a record without a field).
enum class Fault { type, value };

// A value that does not decode; its text is the reader's message.
class DecodeError : public Error {
  public:
    DecodeError(const std::string& text, Fault fault) : Error(text), fault_(fault) {}

    Fault fault() const noexcept { return fault_; }

  private:
    Fault fault_;
};

// "string \"abc\"", "integer `-1`", "floating point `1.5`", "boolean `true`",
// "null", "sequence", "map": how a message names the value it refused.
std::string describe(const nlohmann::json& value);

std::string text(const nlohmann::json& value);
bool boolean(const nlohmann::json& value);
std::uint8_t u8(const nlohmann::json& value);
std::uint32_t u32(const nlohmann::json& value);
std::int32_t i32(const nlohmann::json& value);
std::int64_t i64(const nlohmann::json& value);
// Any JSON number, an integer or one with a fraction.
double number(const nlohmann::json& value);
// Any JSON value, null included.
nlohmann::json any(const nlohmann::json& value);
// A byte string, written as an array of integers 0 to 255.
std::vector<std::uint8_t> bytes(const nlohmann::json& value);

// A list whose elements all decode with `element`.
template <class Decode>
auto list(const nlohmann::json& value, Decode element)
    -> std::vector<std::invoke_result_t<Decode, const nlohmann::json&>> {
    if (!value.is_array())
        throw DecodeError("invalid type: " + describe(value) + ", expected a sequence",
                          Fault::type);
    std::vector<std::invoke_result_t<Decode, const nlohmann::json&>> result;
    result.reserve(value.size());
    for (const auto& item : value)
        result.push_back(element(item));
    return result;
}

}  // namespace lumora::json_decode
