/*
 * Checks the events the native side sends against the event map the page declares, first by name
 * and then by payload. page_events::all is a tuple that binds event names to payload types, so the
 * tests walk it with std::apply and pick the comparison at compile time from the type. Records are
 * compared by the names of their members, taken from the JSON field table on one side and the
 * TypeScript source on the other; the types of the members are not compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>

#include "app/event_names.hpp"
#include "app/ui_event_payloads.hpp"
#include "common/json_record_table.hpp"
#include "page_source.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using page_source::minus;
using page_source::Names;

using page_source::page_root;

// The events the media engine and nothing else reports, read by the page's peer
// connection without the event map.
const Names media_events = {"media-connection-state", "media-ice-candidate", "media-track"};

// Strips spaces and newlines at both ends, so " null\n" becomes "null". Text of nothing else gives
// an empty string, as find_first_not_of then returns npos.
std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \n");
    const auto last = text.find_last_not_of(" \n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The members the page reads of a type written in its event map: an object type of its
// own, or a record named from records.ts or orgRecords.ts.
std::optional<page_source::Members> page_members(const std::string& type) {
    // Cuts from the first brace to the last, so nested object types stay whole: for "{id: string}"
    // rfind gives 11, and the 10 characters from index 1 are "id: string".
    if (type.starts_with('{'))
        return page_source::object_members(type.substr(1, type.rfind('}') - 1));
    // records.ts is searched first, so a name declared in both files is taken from there.
    for (const char* file : {"native/records.ts", "native/orgRecords.ts"}) {
        if (auto members =
                page_source::interface_members(page_source::read_file(page_root() / file), type))
            return members;
    }
    return std::nullopt;
}

// Branches not chosen by if constexpr are not instantiated, so for_each_field is never asked for
// the fields of a text, a frame or NoPayload.
template <class Payload>
void expect_payload_matches(std::string_view event, const std::string& page_type) {
    const std::string name(event);
    if constexpr (std::is_same_v<Payload, NoPayload>) {
        EXPECT_EQ(page_type, "null") << name << " carries nothing";
    } else if constexpr (std::is_same_v<Payload, std::string>) {
        EXPECT_EQ(page_type, "string") << name << " carries a text";
    } else if constexpr (std::is_same_v<Payload, RelayedFrame>) {
        // The service's own frame: the page declares what it reads of it.
        EXPECT_NE(page_type, "null") << name << " carries a frame";
        // Only a type that cannot hold a frame is refused; the members the page declares for it
        // are not checked.
        EXPECT_NE(page_type, "string") << name << " carries a frame";
    } else {
        Names native;
        json_record::for_each_field<Payload>(
            [&](const auto& field) { native.insert(std::string(field.name)); });
        const auto declared = page_members(page_type);
        // Leaves this function alone, so the events after this one are still checked.
        ASSERT_TRUE(declared) << name << ": the page's type " << page_type << " is not found";
        EXPECT_EQ(minus(native, declared->names), Names{})
            << name << ": sent natively, unknown to the page";
        EXPECT_EQ(minus(declared->names, native), Names{})
            << name << ": read by the page, sent by nothing";
    }
}

template <class Payload>
std::string_view name_of(const PageEvent<Payload>& event) {
    return event.name.text();
}

TEST(BridgeEvents, EveryEventNameIsBoundToOnePayload) {
    Names bound;
    std::apply(
        [&](const auto&... event) {
            auto bind = [&](std::string_view name) {
                // insert reports false for a name already in the set, which catches one event
                // bound to two payloads.
                EXPECT_TRUE(bound.insert(std::string(name)).second) << name << " is bound twice";
            };
            (bind(name_of(event)), ...);
        },
        page_events::all);
    Names named;
    for (const EventName& event : events::all)
        named.insert(std::string(event.text()));
    // The difference must equal the media events exactly: a new event without a payload fails, and
    // so does a media event that is given one.
    EXPECT_EQ(minus(named, bound), media_events) << "named, bound to no payload";
    EXPECT_EQ(minus(bound, named), Names{}) << "bound, but no event name";
}

TEST(BridgeEvents, ThePageReadsTheMembersEachEventCarries) {
    const auto page = page_source::member_types(
        page_source::read_file(page_root() / "native/events.ts"), "NativeEventMap");
    // With an empty map no event would be found below and the test would pass without comparing
    // anything.
    ASSERT_FALSE(page.empty());
    std::apply(
        [&](const auto&... event) {
            // The lambda is a template to recover Payload from each tuple element, as
            // expect_payload_matches cannot deduce it from its own arguments.
            auto check = [&]<class Payload>(const PageEvent<Payload>& bound) {
                const std::string name(bound.name.text());
                const auto found = page.find(name);
                // Events the page does not listen to are listed by the event-name test.
                if (found != page.end())
                    expect_payload_matches<Payload>(name, trimmed(found->second));
            };
            (check(event), ...);
        },
        page_events::all);
}

}  // namespace
}  // namespace lumora
