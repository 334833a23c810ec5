#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// Only this much of a page's body is looked at.
inline constexpr std::size_t preview_page_limit = 131'072;

// What a page says about itself; nothing where it says nothing.
struct PagePreview {
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> image;
    std::optional<std::string> site_name;
};

// The value of the first meta tag written `meta <attribute>="<wanted>"` (ASCII letters
// in any case): the first `content="` from there on, even in a later tag, up to the next
// double quote, trimmed of white space. Nothing when absent or empty. Byte offsets are
// kept as they are, so no UTF-8 text is ever changed by the search.
std::optional<std::string> extract_meta_tags(std::string_view page, std::string_view attribute,
                                             std::string_view wanted);

// The text between the first `<title>` (any case) and the next `</title>` (lower case
// only), trimmed; it may be empty. Nothing without both.
std::optional<std::string> extract_title(std::string_view page);

// The four values, each from its first source that gives one.
PagePreview read_page_preview(std::string_view page);

// Whether a Content-Type value names an HTML page: it holds "text/html" exactly so
// (a value with bytes outside visible ASCII counts as empty).
bool is_html_content_type(std::string_view content_type);

// The first `preview_page_limit` bytes of a body as UTF-8 text, every invalid sequence
// (and a character the limit cut) replaced by U+FFFD.
std::string page_text(std::string_view body);

}  // namespace lumora
