/*
 * Reads values out of a request's parsed query, turning a malformed number into an ApiError that
 * carries the parameter's name.
 */
#include "query_values.hpp"

#include <charconv>

#include "json_io.hpp"

namespace lumora::devserver {

std::int64_t query_count(const HttpRequest& request, const std::string& name, std::int64_t fallback,
                         std::int64_t max) {
    const auto it = request.query.find(name);
    if (it == request.query.end())
        return fallback;
    std::int64_t value = 0;
    const std::string& text = it->second;
    // from_chars skips no spaces and stops at the first character that is no digit, so "12x"
    // leaves end short of the text; empty or overflowing text sets error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > max)
        throw ApiError(
            400, "query " + name + " must be a whole number from 0 to " + std::to_string(max));
    return value;
}

std::string query_text(const HttpRequest& request, const std::string& name) {
    const auto it = request.query.find(name);
    return it == request.query.end() ? std::string() : it->second;
}

}  // namespace lumora::devserver
