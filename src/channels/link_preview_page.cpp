/*
 * Picks a page's preview values out of its HTML by plain text search, without parsing tags or
 * building a tree. A body first goes through page_text, which bounds it and makes it valid UTF-8,
 * as the trimming relies on whole sequences. read_page_preview then tries the sources of each
 * value in order of preference, and a source that is absent gives way to the next. The searches
 * work on views into the page and copy only the value they return.
 */
#include "channels/link_preview_page.hpp"

#include <algorithm>
#include <cstdint>

#include "net/rest_conventions.hpp"

namespace lumora {
namespace {

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first occurrence of `needle` at or after `from`, ASCII letters compared without
// case; every other byte (UTF-8 included) must match exactly.
std::size_t find_ignoring_ascii_case(std::string_view text, std::string_view needle,
                                     std::size_t from = 0) {
    // Adding a larger offset to begin() would form an iterator past the end, which is undefined.
    if (from > text.size())
        return std::string_view::npos;
    const auto it =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), needle.begin(),
                    needle.end(), [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
    // An empty needle is found at `from` itself, even when that is the end of the text, so the end
    // iterator means "not found" only for a needle with characters.
    return it == text.end() && !needle.empty() ? std::string_view::npos
                                               : static_cast<std::size_t>(it - text.begin());
}

// The zero width space U+200B is not in the set, so trimming stops at it.
bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The length of the UTF-8 sequence a lead byte starts (1 for anything else).
std::size_t sequence_length(unsigned char lead) {
    // The tests run from the highest bound down, since a lead byte of 0xF0 would pass the lower
    // ones too. A continuation byte (0x80 to 0xBF) falls through to 1.
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Joins the payload bits of one complete sequence without validating it. E2 80 89 gives 2 << 12 |
// 0 << 6 | 9 = U+2009, a thin space. The default branch reads four bytes, so callers must never
// pass an empty view.
char32_t code_point(std::string_view sequence) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
    switch (sequence.size()) {
        case 1:
            return byte(0);
        case 2:
            return ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
        case 3:
            return ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
        default:
            return ((byte(0) & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) |
                   ((byte(2) & 0x3Fu) << 6) | (byte(3) & 0x3Fu);
    }
}

// Trims Unicode white space at both ends of valid UTF-8 text.
std::string_view trim(std::string_view text) {
    while (!text.empty()) {
        // The minimum keeps the length within the text if the last sequence is shorter than its
        // lead byte announces.
        const std::size_t length =
            std::min(sequence_length(static_cast<unsigned char>(text.front())), text.size());
        if (!is_unicode_white_space(code_point(text.substr(0, length))))
            break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        // From the end the lead byte has to be looked for: continuation bytes have the form
        // 10xxxxxx and are stepped over. For "a" followed by C2 A0 the walk goes from A0 back to
        // C2, and both bytes of the no-break space are removed together.
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        if (!is_unicode_white_space(code_point(text.substr(start))))
            break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

// Only an unset value falls back; a set but empty string wins. Both arguments are evaluated before
// the call, so nested uses run each search even when the first one succeeds.
std::optional<std::string> first_of(std::optional<std::string> value,
                                    std::optional<std::string> fallback) {
    return value ? std::move(value) : std::move(fallback);
}

}  // namespace

std::optional<std::string> extract_meta_tags(std::string_view page, std::string_view attribute,
                                             std::string_view wanted) {
    // For "property" and "og:title" this is `meta property="og:title"`, with one space and double
    // quotes, and it must occur in just that form apart from letter case.
    const std::string pattern =
        "meta " + std::string(attribute) + "=\"" + std::string(wanted) + "\"";
    const std::size_t tag = find_ignoring_ascii_case(page, pattern);
    if (tag == std::string_view::npos)
        return std::nullopt;
    constexpr std::string_view content = "content=\"";
    const std::size_t found = find_ignoring_ascii_case(page, content, tag);
    if (found == std::string_view::npos)
        return std::nullopt;
    const std::size_t start = found + content.size();
    const std::size_t end = page.find('"', start);
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view value = trim(page.substr(start, end - start));
    // Blank counts as absent so that first_of moves on: an og:title of only spaces lets
    // twitter:title supply the title.
    if (value.empty())
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> extract_title(std::string_view page) {
    constexpr std::string_view opening = "<title>";
    const std::size_t open = find_ignoring_ascii_case(page, opening);
    if (open == std::string_view::npos)
        return std::nullopt;
    const std::size_t start = open + opening.size();
    const std::size_t close = page.find("</title>", start);
    if (close == std::string_view::npos)
        return std::nullopt;
    // Unlike a meta tag, an empty title element comes back as a set, empty string. That hides no
    // other source, because the title element is the last one tried.
    return std::string(trim(page.substr(start, close - start)));
}

PagePreview read_page_preview(std::string_view page) {
    PagePreview preview;
    preview.title =
        first_of(extract_meta_tags(page, "property", "og:title"),
                 first_of(extract_meta_tags(page, "name", "twitter:title"), extract_title(page)));
    // The plain description goes before the Twitter one, whereas for the title the Twitter tag
    // goes before the page's own element.
    preview.description =
        first_of(extract_meta_tags(page, "property", "og:description"),
                 first_of(extract_meta_tags(page, "name", "description"),
                          extract_meta_tags(page, "name", "twitter:description")));
    preview.image = first_of(extract_meta_tags(page, "property", "og:image"),
                             extract_meta_tags(page, "name", "twitter:image"));
    preview.site_name = extract_meta_tags(page, "property", "og:site_name");
    return preview;
}

bool is_html_content_type(std::string_view content_type) {
    // Bytes from 0x80 up fail whether char is signed or not: as negative values they miss the
    // lower bound, as large ones the upper.
    const bool visible_ascii = std::all_of(content_type.begin(), content_type.end(), [](char c) {
        return c == '\t' || (c >= 0x20 && c <= 0x7E);
    });
    // "text/html; charset=utf-8" passes, "Text/HTML" and "application/xhtml+xml" do not.
    return visible_ascii && content_type.find("text/html") != std::string_view::npos;
}

std::string page_text(std::string_view body) {
    // The limit counts body bytes before the conversion. The text can come out longer, since
    // U+FFFD takes three bytes.
    return body_text(body.substr(0, std::min(body.size(), preview_page_limit)));
}

}  // namespace lumora
