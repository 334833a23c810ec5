#include "app/event_names.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "page_source.hpp"

namespace lumora {
namespace {

using page_source::minus;
using page_source::Names;

// The keys of the page's NativeEventMap: the events the page knows how to read.
Names page_event_names() {
    Names names;
    for (const auto& [name, type] :
         page_source::member_types(page_source::read_file(LUMORA_UI_EVENTS_FILE), "NativeEventMap"))
        names.insert(name);
    return names;
}

Names native_event_names() {
    Names names;
    for (const EventName& event : events::all)
        names.insert(std::string(event.text()));
    return names;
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
