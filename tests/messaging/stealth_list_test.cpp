/*
 * Checks the stealth list, whose keys are kept as comma-separated text in the single stealth_list
 * setting. Splitting is tested by itself; adding and removing run against storage, and the stored
 * text is compared because it shows cleaning that a read would hide. When storage fails, reading
 * gives an empty list while changes throw.
 */
#include "messaging/stealth_list.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "common/error.hpp"
#include "support/storage_fixture.hpp"

namespace lumora {
namespace {

using StealthListStorage = testing::StorageTest;
using Entries = std::vector<std::string>;

TEST(StealthList, SplitsAtEveryCommaDroppingEmptyPieces) {
    const std::pair<std::string_view, Entries> cases[] = {
        {"", {}},
        {",", {}},
        {"a", {"a"}},
        {",a,,b,", {"a", "b"}},
        {"a,b,a", {"a", "b", "a"}},
        {" a , b", {" a ", " b"}},
    };
    for (const auto& [stored, entries] : cases) {
        EXPECT_EQ(split_stealth_list(stored), entries) << stored;
    }
}

using Change = void (*)(Storage&, std::string_view);
// For the failure tests, which expect the same error from both functions.
constexpr Change both_changes[] = {add_to_stealth_list, remove_from_stealth_list};

std::string change_error(Change change, Storage& storage) {
    try {
        // The key "b" is absent from the list "a" used in the failed write test, so even a removal
        // that changes nothing has to write for its error to appear.
        change(storage, "b");
    } catch (const Error& error) {
        return error.what();
    }
    return "(changed)";
}

struct ChangeCase {
    const char* name;
    std::optional<std::string> stored_before;
    std::function<void(Storage&)> change;
    std::string stored_after;
};

TEST_F(StealthListStorage, AddsAndRemovesKeysByExactText) {
    // The key is captured by copy because the returned function runs after this call has ended.
    const auto add = [](std::string key) {
        return [key](Storage& s) { add_to_stealth_list(s, key); };
    };
    const auto remove = [](std::string key) {
        return [key](Storage& s) { remove_from_stealth_list(s, key); };
    };
    // The text ",a,,b," is split into a and b, then c is appended and "a,b,c" is written. Adding
    // the empty text leaves a trailing comma, and the next split drops it.
    const ChangeCase cases[] = {
        {"add to no row", std::nullopt, add("a"), "a"},
        {"add appends", "a,b", add("c"), "a,b,c"},
        {"add twice stores once", "a,b", add("a"), "a,b"},
        {"add compares exactly", "a", add("A"), "a,A"},
        {"add rewrites the cleaned list", ",a,,b,", add("c"), "a,b,c"},
        {"add of the empty text", "a,b", add(""), "a,b,"},
        {"add of a text holding a comma", "a", add("b,c"), "a,b,c"},
        {"remove drops every copy", "a,b,a", remove("a"), "b"},
        {"remove keeps the order", "c,a,b", remove("a"), "c,b"},
        {"remove of a missing key", "a,b", remove("z"), "a,b"},
        {"remove from no row", std::nullopt, remove("a"), ""},
    };
    for (const auto& c : cases) {
        if (c.stored_before)
            storage_.set_setting("stealth_list", *c.stored_before);
        c.change(storage_);
        EXPECT_EQ(stored("stealth_list"), c.stored_after) << c.name;
        // Empties the table so that a case without stored_before really starts with no row.
        storage_.database().execute("DELETE FROM settings");
    }
}

TEST_F(StealthListStorage, ReadsTheListAsStored) {
    EXPECT_EQ(read_stealth_list(storage_), Entries{});
    storage_.set_setting("stealth_list", "");
    EXPECT_EQ(read_stealth_list(storage_), Entries{});
    add_to_stealth_list(storage_, "a");
    add_to_stealth_list(storage_, "");
    // The text goes from "a" to "a," and then to "a,b", as splitting drops the empty entry before
    // b is added.
    add_to_stealth_list(storage_, "b");
    EXPECT_EQ(read_stealth_list(storage_), (Entries{"a", "b"}));
}

TEST_F(StealthListStorage, UnreadableListReadsEmptyButRefusesChanges) {
    make_settings_unreachable();
    EXPECT_EQ(read_stealth_list(storage_), Entries{});
    for (Change change : both_changes) {
        EXPECT_EQ(change_error(change, storage_), "no such table: settings");
    }
}

TEST_F(StealthListStorage, AFailedWriteIsReportedAndLeavesTheList) {
    storage_.set_setting("stealth_list", "a");
    refuse_writes_of("stealth_list", "disk full");
    for (Change change : both_changes) {
        EXPECT_EQ(change_error(change, storage_), "disk full");
    }
    EXPECT_EQ(stored("stealth_list"), "a");
}

}  // namespace
}  // namespace lumora
