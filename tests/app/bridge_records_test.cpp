/*
 * Holds the interfaces in the page's records.ts to the member names of the native records they
 * mirror. The native names come from each record's JSON field table and the page's names from the
 * source text, and the difference is taken both ways, so a member added or removed on one side
 * alone fails. Only names are compared, not types.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "channels/channel_records.hpp"
#include "channels/link_preview.hpp"
#include "channels/store_records.hpp"
#include "common/json_record_table.hpp"
#include "messaging/settings.hpp"
#include "page_source.hpp"
#include "server/server_user.hpp"
#include "storage/records.hpp"

namespace lumora {
namespace {

using page_source::minus;
using page_source::Names;

// Reads the names from the field table of the type, so no record has to be built or serialised.
template <class Record>
Names native_members() {
    Names names;
    json_record::for_each_field<Record>(
        [&](const auto& field) { names.insert(std::string(field.name)); });
    return names;
}

// A record the page receives, by the name records.ts gives it, with the members the
// native side writes.
struct RecordCase {
    // May differ from the C++ name: DirectoryUser is checked against ServerUser.
    const char* page_name;
    Names native;
};

TEST(BridgeRecords, ThePageDeclaresEveryMemberTheNativeSideWrites) {
    const std::string page = page_source::read_file(page_source::page_root() / "native/records.ts");
    const RecordCase cases[] = {
        {"Contact", native_members<Contact>()},
        {"ContactRequest", native_members<ContactRequest>()},
        {"Chat", native_members<Chat>()},
        {"StoredMessage", native_members<StoredMessage>()},
        {"Reaction", native_members<Reaction>()},
        {"GroupMember", native_members<GroupMember>()},
        {"SearchHit", native_members<SearchHit>()},
        {"OutboxItem", native_members<OutboxItem>()},
        {"Settings", native_members<Settings>()},
        {"DirectoryUser", native_members<ServerUser>()},
        {"Channel", native_members<Channel>()},
        {"ChannelPost", native_members<ChannelPost>()},
        {"ServerSticker", native_members<ServerSticker>()},
        {"ServerStickerPack", native_members<ServerStickerPack>()},
        {"ServerGift", native_members<ServerGift>()},
        {"ServerUserGift", native_members<ServerUserGift>()},
        {"PaymentResult", native_members<PaymentResult>()},
        {"StoreListing", native_members<StoreListing>()},
        {"LinkPreview", native_members<LinkPreview>()},
    };
    for (const RecordCase& c : cases) {
        const auto declared = page_source::interface_members(page, c.page_name);
        // Recorded without ending the test, so one missing interface does not hide mismatches in
        // the records after it.
        if (!declared) {
            ADD_FAILURE() << "records.ts declares no " << c.page_name;
            continue;
        }
        // minus keeps the names of its first argument that the second lacks. Comparing that with
        // an empty set, rather than comparing the two full sets, makes a failure print just the
        // members at fault.
        EXPECT_EQ(minus(c.native, declared->names), Names{})
            << c.page_name << ": written natively, unknown to the page";
        EXPECT_EQ(minus(declared->names, c.native), Names{})
            << c.page_name << ": read by the page, written by nothing";
    }
}

}  // namespace
}  // namespace lumora
