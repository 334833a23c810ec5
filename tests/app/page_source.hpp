#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Reading the page's TypeScript for the contract tests of the page bridge: the string
// literals its calls name, and the members of the types it declares. A scanner of this
// project's own sources, not of TypeScript at large: comments, strings, nesting and
// generic brackets are understood; anything else is plain text.
namespace lumora::page_source {

using Names = std::set<std::string>;

// The names of `from` that `taken` lacks.
Names minus(const Names& from, const Names& taken);

std::string read_file(const std::filesystem::path& path);

// The page's sources: ui/src.
std::filesystem::path page_root();

// Every .ts and .tsx file under ui/src but the tests and the test folder.
std::vector<std::filesystem::path> page_files();

// The text with its comments blanked; strings are kept.
std::string without_comments(std::string_view source);

// A string literal and the function it is the first argument of ("" for none): for
// `callAsync<OrgTask | null>('server_create_org_task', …)` the text is
// "server_create_org_task" and the callee "callAsync".
struct Literal {
    std::string text;
    std::string callee;
};
std::vector<Literal> literals(std::string_view source);

// The member names of an object type's body (between its braces); `open` when it has an
// index signature.
struct Members {
    Names names;
    bool open = false;
};
Members object_members(std::string_view body);

// The members of `export interface <name> …`, with those of the interfaces it extends
// in the same text; nothing when the text declares no such interface.
std::optional<Members> interface_members(std::string_view source, std::string_view name);

// The members of interface `name` as a map of member name to its type's text.
std::map<std::string, std::string> member_types(std::string_view source, std::string_view name);

}  // namespace lumora::page_source
