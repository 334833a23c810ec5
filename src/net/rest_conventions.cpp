/*
 * Builds request addresses from callers' values and turns answers back into text or data. The
 * three encoders share percent_encode and differ in what they refuse and how they write a blank.
 * api_url puts the base in front of what fill_path makes, and fill_path sends each value through
 * encode_path_segment, so a value cannot add a slash or step out of its place. status_text,
 * body_text and data_member serve the answer side. No state is kept between calls.
 */
#include "net/rest_conventions.hpp"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "common/error.hpp"

namespace lumora {
namespace {

// One row of the table below. status_text finds rows by binary search, so they must stay in
// ascending order of status; a row out of place could be missed.
struct ReasonPhrase {
    unsigned status;
    const char* phrase;
};

// The registered status codes and their standard phrases, by number.
constexpr ReasonPhrase reason_phrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Works on bytes, not characters: "a b/é" in UTF-8 becomes "a%20b%2F%C3%A9", or "a+b%2F%C3%A9"
// with blank_as_plus. A literal "+" is written as "%2B" in both forms, so it stays distinct from a
// blank.
std::string percent_encode(std::string_view value, bool blank_as_plus = false) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size());
    // The byte must be unsigned: a plain char can be negative from 0x80 up, and the shift below
    // would then index in front of the digits.
    for (const unsigned char c : value) {
        if (blank_as_plus && c == ' ') {
            encoded.push_back('+');
        } else if (is_unreserved(c)) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(digits[c >> 4]);
            encoded.push_back(digits[c & 0x0F]);
        }
    }
    return encoded;
}

}  // namespace

// The dots need their own check because percent_encode leaves them as they are, and a URL parser
// takes such a segment as a step. Longer names such as "..." or ".a" pass.
std::string encode_path_segment(std::string_view value) {
    if (value.empty() || value == "." || value == "..")
        throw Error("Invalid path segment");
    return percent_encode(value);
}

std::string encode_query_value(std::string_view value) {
    return percent_encode(value);
}

std::string encode_form_value(std::string_view value) {
    return percent_encode(value, true);
}

// With "/chats/{id}/x" and the value "a/b", the loop copies "/chats/", appends "a%2Fb" and goes on
// at "/x". Values go straight to the output and are not scanned again, so braces inside them start
// no new segment.
std::string fill_path(std::string_view path,
                      const std::function<std::string(std::string_view key)>& value_of) {
    std::string filled;
    while (!path.empty()) {
        const std::size_t open = path.find('{');
        filled += path.substr(0, open);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = path.find('}', open);
        if (close == std::string_view::npos)
            throw std::logic_error("fill_path: unclosed segment name");
        filled += encode_path_segment(value_of(path.substr(open + 1, close - open - 1)));
        path.remove_prefix(close + 1);
    }
    return filled;
}

// The first pair with a matching key wins, and pairs the path does not name are ignored. A name
// without a pair is a programming mistake, hence logic_error and not Error.
std::string api_url(std::string_view base, std::string_view path,
                    std::initializer_list<PathValue> values) {
    return std::string(base) + fill_path(path, [&](std::string_view key) {
               for (const PathValue& value : values) {
                   if (value.key == key)
                       return std::string(value.value);
               }
               throw std::logic_error("api_url: no value for {" + std::string(key) + "}");
           });
}

std::string status_text(unsigned status) {
    const std::string number = std::to_string(status);
    // Finds the first row not below the wanted status. 404 lands on its own row; 299 lands on 300
    // and fails the comparison below; 599 lands on the end, which must be tested before the row is
    // read.
    const auto it = std::lower_bound(
        std::begin(reason_phrases), std::end(reason_phrases), status,
        [](const ReasonPhrase& entry, unsigned wanted) { return entry.status < wanted; });
    if (it == std::end(reason_phrases) || it->status != status) {
        return number + " <unknown status code>";
    }
    return number + " " + it->phrase;
}

std::string body_text(std::string_view body) {
    // The JSON writer already replaces invalid UTF-8; reading its string back
    // undoes the quoting and escapes.
    const std::string quoted = nlohmann::json(std::string(body))
                                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

// Returns a copy, so it may outlive the answer. A `data` that is itself null gives the same result
// as a missing one.
nlohmann::json data_member(const nlohmann::json& answer) {
    if (!answer.is_object())
        return nullptr;
    const auto it = answer.find("data");
    return it == answer.end() ? nlohmann::json(nullptr) : *it;
}

}  // namespace lumora
