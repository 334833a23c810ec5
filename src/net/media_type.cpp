/*
 * Checks media types by splitting at the first slash and testing both sides character by
 * character, independent of locale.
 */
#include "net/media_type.hpp"

#include <algorithm>

namespace lumora {
namespace {

bool is_token_char(char c) {
    constexpr std::string_view specials = "!#$%&'*+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           specials.find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char);
}

}  // namespace

bool is_media_type(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return false;
    // "text/" fails on its empty half, "a/b/c" on the second slash, "text/html; charset=utf-8" on
    // the semicolon.
    return is_token(text.substr(0, slash)) && is_token(text.substr(slash + 1));
}

}  // namespace lumora
