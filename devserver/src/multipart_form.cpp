/*
 * Splits a multipart/form-data body into its parts, in body order. parse_form_data takes the
 * boundary from the content type and walks the body from delimiter to delimiter, handing the text
 * between two of them to parse_part, which reads the part's headers and copies its content
 * unchanged. The parse is all or nothing: one malformed part or a missing closing delimiter gives
 * nullopt for the whole form.
 */
#include "multipart_form.hpp"

#include <algorithm>
#include <cctype>

namespace lumora::devserver {
namespace {

// The casts matter because std::tolower is undefined for negative values, which a plain char above
// 127 can have.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Undoes just the three escapes that form encoders apply to quoted names, not percent-encoding in
// general: "a%22b" becomes a"b, while "100%25" stays as it is, since a literal percent sign is
// sent unescaped.
std::string unescaped_name(std::string_view text) {
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("%22")) {
            name.push_back('"');
        } else if (rest.starts_with("%0D")) {
            name.push_back('\r');
        } else if (rest.starts_with("%0A")) {
            name.push_back('\n');
        } else {
            name.push_back(text[i]);
            continue;
        }
        // The loop's own ++i steps over the third character of the escape.
        i += 2;
    }
    return name;
}

// The value of `name=` among the `;`-separated parameters of a header value: quoted
// (up to the next quote) or a bare token.
std::optional<std::string> parameter(std::string_view value, std::string_view name) {
    std::size_t at = value.find(';');
    while (at != std::string_view::npos) {
        std::string_view rest = trimmed(value.substr(at + 1));
        const std::size_t equals = rest.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const bool wanted = equals_ignoring_case(trimmed(rest.substr(0, equals)), name);
        rest = rest.substr(equals + 1);
        std::string_view found;
        std::size_t consumed = 0;
        if (rest.starts_with('"')) {
            const std::size_t close = rest.find('"', 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            found = rest.substr(1, close - 1);
            consumed = close + 1;
        } else {
            // Without a further ';' find gives npos, and the minimum makes the token run to the
            // end.
            consumed = std::min(rest.find(';'), rest.size());
            found = trimmed(rest.substr(0, consumed));
        }
        if (wanted)
            return std::string(found);
        // Searching from consumed keeps a ';' inside quotes from ending the parameter: in "a;b";
        // filename=x, with its quotes, the closing quote is at 4, so consumed is 5 and the ';' at
        // 5 is found, not the one at 2.
        const std::size_t next = rest.find(';', consumed);
        if (next == std::string_view::npos)
            return std::nullopt;
        at = (value.size() - rest.size()) + next;
    }
    return std::nullopt;
}

// Takes the text between two delimiters, without the line breaks that belong to them. A part needs
// a blank line after its headers and a form-data disposition with a name; the file name is
// optional, and headers other than the two read here are ignored.
std::optional<FormPart> parse_part(std::string_view text) {
    const std::size_t head_end = text.find("\r\n\r\n");
    if (head_end == std::string_view::npos)
        return std::nullopt;
    FormPart part;
    // Stands when the part has no Content-Type header of its own, the default the multipart
    // standard sets.
    part.content_type = "text/plain";
    part.content = std::string(text.substr(head_end + 4));
    std::string_view head = text.substr(0, head_end);
    bool named = false;
    while (!head.empty()) {
        const std::size_t end = std::min(head.find("\r\n"), head.size());
        const std::string_view line = head.substr(0, end);
        // The last header line has no line break left in head, so end + 2 would pass its end; the
        // minimum empties head and ends the loop.
        head.remove_prefix(std::min(end + 2, head.size()));
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        const std::string_view field = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (equals_ignoring_case(field, "Content-Disposition")) {
            if (!equals_ignoring_case(trimmed(value.substr(0, value.find(';'))), "form-data"))
                return std::nullopt;
            const auto name = parameter(value, "name");
            if (!name)
                return std::nullopt;
            part.name = unescaped_name(*name);
            if (const auto file_name = parameter(value, "filename"))
                part.file_name = unescaped_name(*file_name);
            // A flag rather than a test of part.name, because name="" is accepted as a present but
            // empty name.
            named = true;
        } else if (equals_ignoring_case(field, "Content-Type")) {
            part.content_type = std::string(value);
        }
    }
    if (!named)
        return std::nullopt;
    return part;
}

}  // namespace

std::optional<std::vector<FormPart>> parse_form_data(std::string_view content_type,
                                                     std::string_view body) {
    if (!equals_ignoring_case(trimmed(content_type.substr(0, content_type.find(';'))),
                              "multipart/form-data")) {
        return std::nullopt;
    }
    const auto boundary = parameter(content_type, "boundary");
    // 70 characters is the longest boundary the MIME standard permits.
    if (!boundary || boundary->empty() || boundary->size() > 70)
        return std::nullopt;
    const std::string opening = "--" + *boundary;
    // The line break before a boundary belongs to the delimiter, so it does not end up in the
    // content. The first boundary has none before it and is matched by opening, which also means
    // that text ahead of it is refused.
    const std::string delimiter = "\r\n" + opening;
    if (!body.starts_with(opening))
        return std::nullopt;
    std::vector<FormPart> parts;
    std::size_t at = opening.size();
    // On each pass, at is just behind a boundary. With boundary X and the body --X, CRLF, P, CRLF,
    // --X--, at starts at 3, the delimiter is found at 6 and the part is the one character at 5;
    // at then becomes 6 + 5 = 11, where "--" ends the form.
    while (true) {
        const std::string_view rest = body.substr(at);
        // Whatever follows the closing delimiter is ignored, and a form closed at its first
        // boundary gives an empty list, not nullopt.
        if (rest.starts_with("--"))
            return parts;  // the closing delimiter
        if (!rest.starts_with("\r\n"))
            return std::nullopt;
        const std::size_t next = body.find(delimiter, at + 2);
        if (next == std::string_view::npos)
            return std::nullopt;
        auto part = parse_part(body.substr(at + 2, next - at - 2));
        if (!part)
            return std::nullopt;
        parts.push_back(std::move(*part));
        at = next + delimiter.size();
    }
}

}  // namespace lumora::devserver
