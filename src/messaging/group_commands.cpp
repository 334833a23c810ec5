/*
 * Creates, lists, leaves and deletes group chats and sends texts to them. A group text is stored
 * as one message, while every other member gets a separately sealed copy in an outbox row of its
 * own; those rows are either delivered at once by tasks or left for the outbox worker. The
 * profile, identity and storage mutexes are taken one after another and not nested, which new code
 * here should keep to. Page events are emitted after the database work has succeeded.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "app/ui_event_payloads.hpp"
#include "common/error.hpp"
#include "common/hex.hpp"
#include "common/json_decode.hpp"
#include "common/log.hpp"
#include "messaging/command_support.hpp"
#include "messaging/message_cipher.hpp"
#include "messaging/messaging_command_families.hpp"
#include "messaging/outbox_delivery.hpp"
#include "messaging/random_source.hpp"
#include "server/direct_delivery.hpp"
#include "server/server_client.hpp"
#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using nlohmann::json;

// A random version-4 UUID in its 36-character lower-case form.
std::string new_group_id() {
    std::array<std::uint8_t, 16> bytes{};
    system_random().fill(bytes);
    // Sets the version and variant bits and leaves the other 122 bits random. A byte 6 of 0xab
    // becomes 0x4b and a byte 8 of 0xff becomes 0xbf, so the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    const std::string hex = hex_encode(bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20);
}

// How the user knows the key: the contact's alias, else its nickname, else nothing.
std::string member_nickname(const std::vector<Contact>& contacts, const std::string& key) {
    for (const Contact& contact : contacts)
        if (contact.public_key == key)
            return contact.local_alias.value_or(contact.nickname);
    return "";
}

// Contacts only supply nicknames for the member rows, so an unreadable list costs the names and
// not the group: member_nickname() then returns an empty string for each key.
std::vector<Contact> contacts_or_none(Storage& storage) {
    try {
        return storage.list_contacts();
    } catch (const Error&) {
        return {};
    }
}

// The parameters are taken by value because a coroutine keeps them in its own frame; references
// could dangle once create_group() has returned.
boost::asio::awaitable<void> create_group_chat_task(std::shared_ptr<ServerClient> client,
                                                    std::string name,
                                                    std::vector<std::string> member_keys,
                                                    std::string group_id) {
    try {
        co_await create_group_chat(*client, std::move(name), std::move(member_keys));
    } catch (const Error& error) {
        // A failure is only logged, since the group is already stored locally by the time this
        // task is spawned.
        log::lib()->warn("Server create_group failed for {}: {}", group_id, error.what());
    }
}

json create_group(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string name = args.text("name");
    const auto member_keys = args.required(
        "memberPks", [](const json& value) { return json_decode::list(value, json_decode::text); });
    const std::string group_id = new_group_id();
    AppState& state = app->app_state();
    std::string own_pk;
    std::string own_nickname;
    if (auto profile = state.profile.copy()) {
        own_pk = profile->public_key;
        own_nickname = profile->nickname;
    }
    {
        auto storage = state.storage.lock();
        storage->get_or_create_group_chat(group_id, name);
        storage->add_group_member(group_id, own_pk, own_nickname, true);
        const std::vector<Contact> contacts = contacts_or_none(*storage);
        for (const std::string& key : member_keys)
            storage->add_group_member(group_id, key, member_nickname(contacts, key), false);
    }
    // Outside the storage block, so the mutex is free again. With no server client the group
    // exists locally only and its id is still returned.
    if (auto client = state.server_client.copy())
        app->runtime().spawn(
            "create_group_chat_task",
            create_group_chat_task(std::move(client), name, member_keys, group_id));
    return group_id;
}

// One member's sealed copy of a group text.
struct MemberCopy {
    std::string member_pk;
    // The envelope as compact JSON text, which becomes the payload of the member's outbox row.
    std::string envelope_json;
};

// Encrypts the text once for each member but the user, so a group of five yields at most four
// copies, and fewer when a key is unusable. The identity mutex is held for the whole loop and
// released on return, before the caller takes the storage mutex again. A missing keypair throws
// even if there is no one to seal for.
std::vector<MemberCopy> seal_for_members(AppState& state, const std::vector<GroupMember>& members,
                                         const std::string& own_pk, const std::string& text) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    auto identity = state.identity.lock();
    if (!*identity)
        throw Error(no_keypair_text);
    std::vector<MemberCopy> copies;
    for (const GroupMember& member : members) {
        if (member.public_key == own_pk)
            continue;
        try {
            copies.push_back(
                {member.public_key, envelope_to_json_text(encrypt_message(
                                        (*identity)->signing_key(), member.public_key, bytes))});
        } catch (const Error& error) {
            // A key nothing can be sealed for gets no copy; the others still go.
            log::lib()->warn("Group message not sealed for {}: {}", member.public_key,
                             error.what());
        }
    }
    return copies;
}

json send_group_message(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string group_id = args.text("groupId");
    const std::string text = args.text("text");
    AppState& state = app->app_state();
    const std::string own_pk = own_public_key(state);

    std::vector<GroupMember> members;
    std::optional<std::int64_t> chat_id;
    {
        // The block gives the storage mutex back before sealing, so other commands can use the
        // database while the envelopes are encrypted.
        auto storage = state.storage.lock();
        members = storage->list_group_members(group_id);
        chat_id = storage->find_group_chat(group_id);
    }
    if (!chat_id)
        throw Error("Group chat not found");
    const std::vector<MemberCopy> copies = seal_for_members(state, members, own_pk, text);

    StoredMessage message;
    message.chat_id = *chat_id;
    message.sender_key = own_pk;
    message.content = text;
    message.content_type = "text";
    message.timestamp = app->sleeper().unix_now();
    // Sent once every member's copy was accepted; with no one to send to, at once.
    message.status = to_string(copies.empty() ? DeliveryStatus::sent : DeliveryStatus::queued);

    // Read once, because this one result decides both whether the rows are claimed and whether
    // tasks are spawned. If the two decisions differed, claimed rows could be left with no task,
    // or unclaimed rows could go to a task and the worker alike.
    auto client = connected_server_client(state);
    auto storage = state.storage.lock();
    std::vector<OutboxItem> rows;
    std::int64_t message_id = 0;
    {
        // Every member's row written, and claimed when online, in one commit.
        Transaction transaction(storage->database());
        // The message goes in first because each outbox row carries its id, which ties the copies
        // to the one message they deliver.
        message_id = storage->insert_message(message, own_text_preview(text), text);
        for (const MemberCopy& copy : copies) {
            OutboxItem row;
            row.kind = "direct";
            row.target = copy.member_pk;
            row.msg_id = message_id;
            row.payload = copy.envelope_json;
            row.content_type = "text";
            row.id = storage->enqueue_outbox(row.kind, row.target, row.msg_id, row.payload,
                                             row.content_type, message.timestamp);
            // Claiming inside the transaction means the worker does not find these rows waiting
            // after the commit and send them a second time next to the tasks below.
            if (client)
                storage->mark_outbox_sending(row.id);
            rows.push_back(std::move(row));
        }
        transaction.commit();
    }
    // Unclaimed, the rows wait for the worker: it is told at once.
    if (!client && !rows.empty())
        state.outbox_wake.notify();
    if (client) {
        // Tasks start only after the commit, so none of them works on a row that could still be
        // rolled back.
        for (OutboxItem& row : rows) {
            // Built in its own statement since it reads row.target: function arguments have no
            // fixed evaluation order, and the row is moved from in the call below.
            std::string log_prefix = "Group msg send error to " + row.target + ": ";
            spawn_outbox_delivery(app, client, std::move(row), std::move(log_prefix));
        }
    }
    // Every window showing the group, not only the sender's, shows the message now.
    emit_to_ui(*app, page_events::message_sent, {.chat_id = *chat_id, .msg_id = message_id});
    return nullptr;
}

json get_group_members(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string group_id = args.text("groupId");
    return records_answer(app->app_state().storage.lock()->list_group_members(group_id));
}

json leave_group(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string group_id = args.text("groupId");
    AppState& state = app->app_state();
    // One copy supplies both the nickname for the notice and the key for the removal, with the
    // profile mutex already released when storage is locked.
    const auto profile = state.profile.copy();
    if (!profile)
        throw Error(no_identity_text);
    std::optional<std::int64_t> chat_id;
    {
        auto storage = state.storage.lock();
        try {
            chat_id = storage->find_group_chat(group_id);
        } catch (const Error&) {
            // Without its chat the membership still goes.
        }
        if (chat_id) {
            // The notice is secondary: if it cannot be stored, the failure is logged and the
            // membership is removed all the same.
            try {
                storage->insert_system_message(*chat_id, profile->nickname + " покинул(а) чат");
            } catch (const Error& error) {
                log::lib()->warn("Leave notice not stored: {}", error.what());
            }
        }
        // Not guarded like the steps above: if the removal throws, the command fails and the page
        // gets no group_left event.
        storage->remove_group_member(group_id, profile->public_key);
    }
    // The chat id is empty when the group has no chat or the lookup failed; the group id is always
    // present to identify the group.
    emit_to_ui(*app, page_events::group_left, {.chat_id = chat_id, .group_id = group_id});
    return nullptr;
}

json delete_group(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string group_id = args.text("groupId");
    AppState& state = app->app_state();
    const std::string own_pk = own_public_key(state);
    {
        // Held from the admin check to the commit, so the membership cannot change between the
        // check and the deletion.
        auto storage = state.storage.lock();
        std::vector<GroupMember> members;
        try {
            members = storage->list_group_members(group_id);
        } catch (const Error&) {
            // Unreadable members prove no one admin.
        }
        // any_of over an empty list is false, so a failed read ends in the same "Not group admin"
        // error as a user who is a plain member.
        const bool admin = std::any_of(members.begin(), members.end(), [&](const GroupMember& m) {
            return m.public_key == own_pk && m.is_admin;
        });
        if (!admin)
            throw Error("Not group admin");
        // Copies still waiting would reach members after the group is gone here.
        Transaction transaction(storage->database());
        // Looked up before delete_group() runs, while the group can still lead to its chat. A
        // group without a chat skips this step and is deleted anyway.
        if (const auto chat_id = storage->find_group_chat(group_id))
            storage->delete_unsent_outbox_for_chat(*chat_id);
        storage->delete_group(group_id);
        transaction.commit();
    }
    // Emitted after the commit and with the storage mutex released, so a handler that reads the
    // database in response finds the group gone.
    emit_to_ui(*app, page_events::group_dissolved, {.group_id = group_id});
    return nullptr;
}

}  // namespace

void add_group_commands(CommandHandlers& handlers) {
    handlers.add_sync("create_group", create_group);
    handlers.add_sync("send_group_message", send_group_message);
    handlers.add_sync("get_group_members", get_group_members);
    handlers.add_sync("leave_group", leave_group);
    handlers.add_sync("delete_group", delete_group);
}

}  // namespace lumora
