/*
 * Looks up request headers and takes a request target apart into path segments and query
 * parameters. parse_target cuts the raw target at its separators first and runs percent_decode on
 * each piece afterwards, so an escaped separator stays inside its piece. Malformed escapes are
 * kept as plain text instead of being reported.
 */
#include "devserver/http_types.hpp"

#include <strings.h>

#include "common/hex.hpp"

namespace lumora::devserver {
// The first match in list order wins. Sizes must be equal because strncasecmp stops after
// name.size() characters and would accept a longer key.
std::optional<std::string> find_header(const HeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> HttpRequest::header(std::string_view name) const {
    return find_header(headers, name);
}

// The view points into target, so it is valid only while target is unchanged.
std::string_view HttpRequest::raw_path() const {
    std::string_view view = target;
    return view.substr(0, view.find('?'));
}

std::string percent_decode(std::string_view text, bool plus_is_space) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must lie inside the text: "%41" becomes 4 * 16 + 1 = 65, 'A', while a
        // trailing "%4" stays as it is.
        if (c == '%' && i + 2 < text.size()) {
            const int high = hex_digit_value(text[i + 1]);
            const int low = hex_digit_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(plus_is_space && c == '+' ? ' ' : c);
    }
    return decoded;
}

void parse_target(HttpRequest& request) {
    std::string_view path = request.raw_path();
    request.segments.clear();
    request.query.clear();
    std::size_t start = path.starts_with('/') ? 1 : 0;
    // "/a/b" gives "a" and "b", "/a/" gives "a" and an empty segment, "/" gives one empty segment
    // and an empty path none.
    while (start <= path.size() && !path.empty()) {
        const std::size_t end = path.find('/', start);
        const std::string_view segment = path.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        request.segments.push_back(percent_decode(segment, false));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    const std::size_t question = request.target.find('?');
    if (question == std::string::npos)
        return;
    std::string_view rest = std::string_view(request.target).substr(question + 1);
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        // Only the first '=' splits: "a=b=c" has the value "b=c", "a" an empty value, and "=x" is
        // dropped.
        const std::size_t equals = pair.find('=');
        const std::string key = percent_decode(pair.substr(0, equals), true);
        const std::string value =
            equals == std::string_view::npos ? "" : percent_decode(pair.substr(equals + 1), true);
        if (!key.empty())
            request.query.emplace(key, value);
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
}

}  // namespace lumora::devserver
