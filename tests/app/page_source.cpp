/*
 * Reads facts out of TypeScript source with a small scanner instead of a parser: the list of
 * files, string literals with the function they are passed to, and the members of exported
 * interfaces. Functions that take whole source blank out its comments first, then step over string
 * literals and count brackets, so a brace inside a string cannot mislead them. An interface is
 * found by name, its body cut into top-level pieces, and each piece split into a name and a type.
 * Pieces are views, so the text behind them must outlive them.
 */
#include "page_source.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lumora::page_source {
namespace {

bool is_identifier_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
}

// The index just past the string literal that opens at `at`.
std::size_t string_end(std::string_view text, std::size_t at) {
    const char quote = text[at];
    std::size_t i = at + 1;
    while (i < text.size() && text[i] != quote) {
        // A backslash takes the next character with it, so an escaped quote does not end the
        // literal: 'a\'b' opened at 0 ends at 6.
        if (text[i] == '\\')
            ++i;
        ++i;
    }
    return std::min(i + 1, text.size());
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Whether the '>' at `at` closes a generic rather than being part of an arrow.
bool is_closing_angle(std::string_view text, std::size_t at) {
    return text[at] == '>' && (at == 0 || text[at - 1] != '=');
}

// The top-level pieces of a type body, split at ';' and ',' outside any nesting.
std::vector<std::string_view> top_level_pieces(std::string_view body) {
    std::vector<std::string_view> pieces;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\'' || c == '"' || c == '`') {
            // One back, since the loop's own step then lands just past the literal. The other
            // loops that skip literals do the same.
            i = string_end(body, i) - 1;
        } else if (c == '{' || c == '(' || c == '[' || c == '<') {
            ++depth;
        } else if (c == '}' || c == ')' || c == ']' || is_closing_angle(body, i)) {
            --depth;
        } else if (depth == 0 && (c == ';' || c == ',')) {
            // For "a: Map<K, V>; b: T" the comma sits at depth 1 and is passed over, so the pieces
            // are "a: Map<K, V>" and " b: T".
            pieces.push_back(body.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(body.substr(start));
    return pieces;
}

// The index of the brace that closes the one at `open`.
std::size_t closing_brace(std::string_view text, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'' || c == '"' || c == '`') {
            i = string_end(text, i) - 1;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i;
        }
    }
    throw std::runtime_error("an unclosed brace in the page's source");
}

// The body is a view into the searched source, so that text must stay alive while the body is
// read; the base names are copies.
struct Interface {
    std::vector<std::string> bases;
    std::string_view body;
};

std::optional<Interface> find_interface(std::string_view source, std::string_view name) {
    const std::string head = "export interface " + std::string(name);
    for (std::size_t at = source.find(head); at != std::string_view::npos;
         at = source.find(head, at + 1)) {
        const std::size_t after = at + head.size();
        // The name may be just the start of a longer one: a search for Event passes over "export
        // interface EventMap" and goes on.
        if (after < source.size() && is_identifier_char(source[after]))
            continue;
        const std::size_t open = source.find('{', after);
        if (open == std::string_view::npos)
            return std::nullopt;
        Interface found{.bases = {}, .body = {}};
        std::string_view heritage = trim(source.substr(after, open - after));
        if (heritage.starts_with("extends")) {
            heritage.remove_prefix(7);
            for (std::string_view base : top_level_pieces(heritage))
                found.bases.emplace_back(trim(base));
        }
        found.body = source.substr(open + 1, closing_brace(source, open) - open - 1);
        return found;
    }
    return std::nullopt;
}

// A member's name and the text after its colon; nothing for an index signature.
std::optional<std::pair<std::string, std::string>> member_of(std::string_view piece) {
    piece = trim(piece);
    if (piece.empty() || piece.front() == '[')
        return std::nullopt;
    std::string name;
    std::size_t i = 0;
    if (piece.front() == '\'' || piece.front() == '"') {
        i = string_end(piece, 0);
        // i is past the closing quote: for 'a-b' it is 5, and the 3 characters from index 1 are
        // the name.
        name = std::string(piece.substr(1, i - 2));
    } else {
        while (i < piece.size() && is_identifier_char(piece[i]))
            ++i;
        name = std::string(piece.substr(0, i));
    }
    // The optional mark goes first, then the colon. A method has no colon at this point, so
    // close(): void gives the name close and the text "(): void".
    std::string_view rest = trim(piece.substr(i));
    if (rest.starts_with('?'))
        rest = trim(rest.substr(1));
    if (rest.starts_with(':'))
        rest = trim(rest.substr(1));
    return std::pair{name, std::string(rest)};
}

}  // namespace

Names minus(const Names& from, const Names& taken) {
    Names rest;
    for (const auto& name : from) {
        if (!taken.contains(name))
            rest.insert(name);
    }
    return rest;
}

std::filesystem::path page_root() {
    return LUMORA_UI_SOURCE_DIR;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::filesystem::path> page_files() {
    const std::filesystem::path root = page_root();
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const auto& path = entry.path();
        const std::string name = path.filename().string();
        const bool source = path.extension() == ".ts" || path.extension() == ".tsx";
        const bool test = name.find(".test.") != std::string::npos ||
                          path.lexically_relative(root).begin()->string() == "test";
        if (entry.is_regular_file() && source && !test)
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Comments are overwritten with spaces instead of being cut out, so each offset in the result is
// the same as in the source. Two slashes inside a string do not start a comment, because literals
// are stepped over first.
std::string without_comments(std::string_view source) {
    std::string text(source);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'' || c == '"' || c == '`') {
            i = string_end(text, i) - 1;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            const std::size_t end = std::min(text.find('\n', i), text.size());
            std::fill(text.begin() + static_cast<std::ptrdiff_t>(i),
                      text.begin() + static_cast<std::ptrdiff_t>(end), ' ');
            i = end;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const std::size_t close = text.find("*/", i + 2);
            const std::size_t end = close == std::string::npos ? text.size() : close + 2;
            std::fill(text.begin() + static_cast<std::ptrdiff_t>(i),
                      text.begin() + static_cast<std::ptrdiff_t>(end), ' ');
            i = end - 1;
        }
    }
    return text;
}

// Takes each literal and looks backwards for a call that it opens. Only a first argument gets a
// callee: after a comma, or outside a call, the callee stays empty.
std::vector<Literal> literals(std::string_view source) {
    const std::string text = without_comments(source);
    std::vector<Literal> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\'' && c != '"' && c != '`')
            continue;
        const std::size_t end = string_end(text, i);
        Literal literal{.text = text.substr(i + 1, end - i - 2), .callee = {}};
        // Back over "(", a generic argument list and white space to the callee's name.
        std::size_t at = i;
        auto skip_space = [&] {
            while (at > 0 && std::isspace(static_cast<unsigned char>(text[at - 1])))
                --at;
        };
        skip_space();
        if (at > 0 && text[at - 1] == '(') {
            --at;
            skip_space();
            if (at > 0 && is_closing_angle(text, at - 1)) {
                // Walks back to the '<' that opens the list: in listen<A<B>>('x') the depth goes
                // 1, 2, 1, 0 and the walk stops at the first '<'.
                int depth = 0;
                while (at > 0) {
                    --at;
                    if (is_closing_angle(text, at))
                        ++depth;
                    else if (text[at] == '<' && --depth == 0)
                        break;
                }
                skip_space();
            }
            const std::size_t name_end = at;
            while (at > 0 && is_identifier_char(text[at - 1]))
                --at;
            literal.callee = text.substr(at, name_end - at);
        }
        found.push_back(std::move(literal));
        i = end - 1;
    }
    return found;
}

Members object_members(std::string_view body) {
    Members members;
    for (std::string_view piece : top_level_pieces(body)) {
        // An index signature such as [key: string] admits further names, so it marks the set as
        // open and adds none.
        if (trim(piece).starts_with('['))
            members.open = true;
        else if (auto member = member_of(piece); member && !member->first.empty())
            members.names.insert(member->first);
    }
    return members;
}

// An interface that is missing gives nullopt to the caller, but a missing base throws: a partial
// member list would look complete. Bases are followed through recursion, and blanking comments
// again in text already blanked changes nothing.
std::optional<Members> interface_members(std::string_view source, std::string_view name) {
    const std::string text = without_comments(source);
    const auto found = find_interface(text, name);
    if (!found)
        return std::nullopt;
    Members members = object_members(found->body);
    for (const std::string& base : found->bases) {
        const auto inherited = interface_members(text, base);
        if (!inherited)
            throw std::runtime_error("interface " + base + " is not in the same file");
        members.names.insert(inherited->names.begin(), inherited->names.end());
        members.open = members.open || inherited->open;
    }
    return members;
}

// Takes the interface's own members only; its bases are not followed, unlike in interface_members.
// A missing interface throws, and of two members with one name the first is kept.
std::map<std::string, std::string> member_types(std::string_view source, std::string_view name) {
    const std::string text = without_comments(source);
    const auto found = find_interface(text, name);
    if (!found)
        throw std::runtime_error("no interface " + std::string(name));
    std::map<std::string, std::string> types;
    for (std::string_view piece : top_level_pieces(found->body)) {
        if (auto member = member_of(piece); member && !member->first.empty())
            types.insert(std::move(*member));
    }
    return types;
}

}  // namespace lumora::page_source
