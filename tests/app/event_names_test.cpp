#include "app/event_names.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace lumora {
namespace {

using Names = std::set<std::string>;

// The keys of the page's NativeEventMap: the events the page knows how to read.
Names page_event_names() {
    std::ifstream file(LUMORA_UI_EVENTS_FILE);
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    const auto start = source.find("export interface NativeEventMap {");
    const auto end = source.find("\n}", start);
    EXPECT_NE(start, std::string::npos) << "no NativeEventMap in " << LUMORA_UI_EVENTS_FILE;
    if (start == std::string::npos || end == std::string::npos)
        return {};
    std::istringstream block(source.substr(start, end - start));
    const std::regex key(R"(^  '?([a-z][a-z-]*)'?\??:)");
    Names names;
    std::smatch match;
    for (std::string line; std::getline(block, line);) {
        if (std::regex_search(line, match, key))
            names.insert(match[1]);
    }
    return names;
}

Names native_event_names() {
    Names names;
    for (const EventName& event : events::all)
        names.insert(std::string(event.text()));
    return names;
}

Names minus(const Names& from, const Names& taken) {
    Names rest;
    for (const auto& name : from) {
        if (!taken.contains(name))
            rest.insert(name);
    }
    return rest;
}

TEST(EventNames, AreDistinctAndWrittenInLowerCaseWithHyphens) {
    EXPECT_EQ(native_event_names().size(), events::all.size());
    const std::regex form("[a-z]+(-[a-z]+)*");
    for (const EventName& event : events::all)
        EXPECT_TRUE(std::regex_match(std::string(event.text()), form)) << event.text();
}

// The two lists differ where a view is not built yet or a name is misspelt on one
// side; docs/architecture.md lists these. A change on either side shows here.
TEST(EventNames, DifferFromThePagesListOnlyWhereKnown) {
    const Names page = page_event_names();
    ASSERT_FALSE(page.empty());
    const Names native = native_event_names();
    EXPECT_EQ(minus(native, page), (Names{
                                       "media-connection-state",
                                       "media-ice-candidate",
                                       "media-track",
                                       "read-receipt-server",
                                       "server-connecting",
                                   }))
        << "emitted by the native side, unknown to the page";
    EXPECT_EQ(minus(page, native),
              (Names{"group-invite", "group-message", "read-receipt", "server-auth-failed"}))
        << "awaited by the page, emitted by nothing";
}

}  // namespace
}  // namespace lumora
