/*
 * Compares the native command table with the page's TypeScript sources, read as plain text, so
 * that a command added, renamed or moved between sync and async on one side alone fails a test.
 * The wrapper files are scanned for string literals passed to the helpers listed for each of them,
 * and the names found are checked against the table in both directions. A last test searches the
 * remaining page files for quoted command names, which keeps the scan of the wrapper files
 * complete.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "page_source.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;

using page_source::page_root;

// The files that wrap native commands, and the helper each uses for a kind. The media
// engine's peer connection calls its commands through an injectable bridge of its own;
// every one of them is a task natively.
struct WrapperFile {
    // Relative to page_root(), and compared as text with Wrapper::file to find this row again.
    const char* path;
    std::map<std::string, CommandKind> kind_of_callee;
};
const WrapperFile wrapper_files[] = {
    {"native/commands.ts", {{"callSync", CommandKind::sync}, {"callAsync", CommandKind::async}}},
    {"native/orgCommands.ts", {{"callSync", CommandKind::sync}, {"callAsync", CommandKind::async}}},
    {"media/nativePeerConnection.ts",
     {{"invoke", CommandKind::async}, {"command", CommandKind::async}}},
};

struct Wrapper {
    std::string file;
    std::string callee;
};

std::map<std::string, CommandKind> native_commands() {
    // emplace keeps the first kind of a name listed twice; the test of the command table is what
    // reports such a duplicate.
    std::map<std::string, CommandKind> commands;
    for (const CommandSpec& spec : command_table())
        commands.emplace(std::string(spec.name), spec.kind);
    return commands;
}

// Each command name a wrapper file passes to a call, with the call.
std::map<std::string, std::vector<Wrapper>> page_wrappers() {
    std::map<std::string, std::vector<Wrapper>> wrappers;
    for (const WrapperFile& file : wrapper_files) {
        const std::string source = page_source::read_file(page_root() / file.path);
        for (const auto& literal : page_source::literals(source)) {
            // The callee decides, not the text: a command name passed to a function missing from
            // the file's map is not counted as wrapped.
            if (file.kind_of_callee.contains(literal.callee))
                wrappers[literal.text].push_back({file.path, literal.callee});
        }
    }
    return wrappers;
}

const char* kind_text(CommandKind kind) {
    return kind == CommandKind::sync ? "sync" : "async";
}

// Native commands no view calls; a wrapper comes with the first view that does.
const std::set<std::string> unwrapped = {
    "add_contact",           "media_get_stats",
    "server_accept_contact", "server_add_contact",
    "server_connect",        "server_delete_scheduled",
    "server_disconnect",     "server_get_contact_requests",
    "server_list_scheduled", "server_reject_contact",
    "server_search_users",
};

TEST(BridgeCommands, EveryNativeCommandHasOneWrapperOfItsKind) {
    const auto wrappers = page_wrappers();
    ASSERT_FALSE(wrappers.empty());
    for (const auto& [name, kind] : native_commands()) {
        const auto found = wrappers.find(name);
        // A listed name that gains a wrapper fails as well, so an entry has to leave the list when
        // its wrapper arrives.
        if (unwrapped.contains(name)) {
            EXPECT_EQ(found, wrappers.end()) << name << " is wrapped now: take it off the list";
            continue;
        }
        if (found == wrappers.end()) {
            ADD_FAILURE() << name << " has no wrapper in the page";
            continue;
        }
        EXPECT_EQ(found->second.size(), 1u) << name << " is wrapped more than once";
        for (const Wrapper& wrapper : found->second) {
            // Both lookups find their entry: wrapper.file was copied from a row of wrapper_files,
            // and page_wrappers() keeps only callees present in that row's map. For example,
            // callSync in native/commands.ts gives sync.
            const auto& kinds =
                std::find_if(std::begin(wrapper_files), std::end(wrapper_files),
                             [&](const WrapperFile& file) { return wrapper.file == file.path; })
                    ->kind_of_callee;
            // Compared as words, so a failure prints sync or async. One side is a std::string to
            // compare the characters rather than two pointers.
            EXPECT_EQ(kind_text(kinds.at(wrapper.callee)), std::string(kind_text(kind)))
                << name << " in " << wrapper.file << " through " << wrapper.callee;
        }
    }
}

TEST(BridgeCommands, EveryWrapperNamesANativeCommand) {
    const auto commands = native_commands();
    for (const auto& [name, wrappers] : page_wrappers()) {
        // front() has an element here, since page_wrappers() makes a key only when it adds a
        // wrapper to it.
        EXPECT_TRUE(commands.contains(name))
            << name << " is wrapped in " << wrappers.front().file << " but no native command";
    }
}

// A wrapper written outside the wrapper files would escape the checks above.
TEST(BridgeCommands, NoOtherPageFileNamesACommand) {
    std::set<fs::path> wrapper_paths;
    for (const WrapperFile& file : wrapper_files)
        wrapper_paths.insert(page_root() / file.path);
    const auto commands = native_commands();
    for (const fs::path& path : page_source::page_files()) {
        // Paths compare by their spelling, so the wrapper files are skipped only while
        // page_files() spells them as page_root() / file.path does.
        if (wrapper_paths.contains(path))
            continue;
        const std::string source = page_source::read_file(path);
        for (const auto& [name, kind] : commands) {
            for (const char quote : {'\'', '"', '`'}) {
                // With a quote at both ends only the whole name matches: 'get_chat' is not found
                // inside 'get_chats'. The search is plain text, so a quoted name in a page comment
                // counts too.
                const std::string literal = quote + name + quote;
                EXPECT_EQ(source.find(literal), std::string::npos)
                    << path.lexically_relative(page_root()).string() << " names " << literal;
            }
        }
    }
}

}  // namespace
}  // namespace lumora
