#include "messaging/peer_message_handler.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/app.hpp"
#include "app/tray.hpp"
#include "app/ui_event_payloads.hpp"
#include "common/error.hpp"
#include "common/json_member.hpp"
#include "common/log.hpp"
#include "common/utf8_text.hpp"
#include "messaging/auto_reply.hpp"
#include "messaging/command_support.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/message_cipher.hpp"
#include "messaging/sticker_address.hpp"
#include "messaging/unstored_message.hpp"
#include "server/service_ids.hpp"
#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using nlohmann::json;

constexpr std::string_view unreadable_text = "[сообщение]";
constexpr std::string_view unknown_sender = "Неизвестный";
constexpr std::string_view sticker_preview = "[Стикер]";
constexpr std::size_t preview_characters = 100;

// The opened text, "[сообщение]" when the proven envelope cannot be opened.
std::string open_envelope(AppState& state, const ProvenEnvelope& envelope) {
    std::vector<std::uint8_t> bytes;
    try {
        auto identity = state.identity.lock();
        // Nothing opens without an identity, yet the signature proved the sender.
        if (!*identity)
            return std::string(unreadable_text);
        bytes = decrypt_message((*identity)->signing_key(), envelope);
    } catch (const CipherError&) {
        // Of kind key_derivation or unopenable: the sender stays proven.
        return std::string(unreadable_text);
    }
    try {
        return utf8_text(bytes);
    } catch (const Error&) {
        // Proven but no text: shown like any genuine envelope that cannot be opened.
        return std::string(unreadable_text);
    }
}

struct Classified {
    std::string content_type = "text";
    std::string display;
};

Classified classify(const std::string& text) {
    const json object = json::parse(text, nullptr, false);
    if (!object.is_object() || !object.contains("file_name") || !object.contains("data"))
        return {"text", text};
    const std::string name = text_member(object, "file_name", "файл");
    const std::string mime = text_member(object, "mime_type");
    const char* type = mime.starts_with("image/")   ? "image"
                       : mime.starts_with("audio/") ? "audio"
                                                    : "file";
    return {type, "[" + name + "]"};
}

std::string preview_of(const std::string& text) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (characters == preview_characters)
            return text.substr(0, i) + "...";
        ++characters;
    }
    return text;
}

std::string sender_name(Storage& storage, const std::string& sender_pk) {
    try {
        if (auto name = storage.contact_name(sender_pk))
            return *name;
    } catch (const Error& error) {
        log::lib()->warn("Sender name not read: {}", error.what());
    }
    return std::string(unknown_sender);
}

std::uint32_t unread_total(Storage& storage) {
    try {
        return storage.total_unread();
    } catch (const Error& error) {
        log::lib()->warn("Unread total not read: {}", error.what());
        // At least the message just stored is unread.
        return 1;
    }
}

bool is_blocked(Storage& storage, const std::string& key) {
    try {
        return storage.is_blocked_contact(key);
    } catch (const Error& error) {
        log::lib()->warn("Blocked mark not read, sender taken as unblocked: {}", error.what());
        return false;
    }
}

// The stored row, whether it should be announced and, when it should, what the
// announcement and the tray need.
struct Stored {
    std::int64_t chat_id = 0;
    std::int64_t message_id = 0;
    bool silent = false;
    std::string sender_name;
    std::uint32_t unread_total = 0;
};

// Stores the incoming message with its seal and service ids in one commit;
// nothing when the chat already holds it (a redelivery) or the blocked sender
// has no chat. Only an envelope, named by its seal, can be a redelivery: two
// equal stickers are two stickers. A storage failure throws UnstoredMessage.
std::optional<Stored> store_incoming(AppState& state, const StoredMessage& draft,
                                     std::string_view preview, std::string_view plaintext,
                                     const std::optional<std::string>& seal,
                                     const std::optional<ServiceIds>& service_ids) {
    try {
        auto storage = state.storage.lock();
        Transaction transaction(storage->database());
        Stored stored;
        stored.silent = is_blocked(*storage, draft.sender_key);
        // A blocked sender changes nothing the user sees: no new chat, no
        // preview and no move to the top of the list.
        if (stored.silent) {
            const auto chat_id = storage->find_direct_chat(draft.sender_key);
            if (!chat_id)
                return std::nullopt;
            stored.chat_id = *chat_id;
        } else {
            stored.chat_id = storage->get_or_create_direct_chat(draft.sender_key);
        }
        // Rows stored before seals were kept are recognised by their content.
        if (seal &&
            (storage->has_message_with_seal(*seal) ||
             storage->has_message_with_content(stored.chat_id, draft.timestamp, draft.content)))
            return std::nullopt;
        StoredMessage message = draft;
        message.chat_id = stored.chat_id;
        stored.message_id = stored.silent ? storage->insert_message_quietly(message, plaintext)
                                          : storage->insert_message(message, preview, plaintext);
        if (seal)
            storage->set_message_seal(stored.message_id, *seal);
        // Kept in the same commit, so that a reply or reaction naming the message
        // by its service id finds it as soon as the message can be seen.
        if (service_ids)
            remember_received_ids(*storage, stored.chat_id, stored.message_id, service_ids->chat_id,
                                  service_ids->message_id);
        if (!stored.silent) {
            try {
                storage->bump_unread(stored.chat_id);
            } catch (const Error& error) {
                // The message itself is worth more than its count.
                log::lib()->warn("Unread count not raised: {}", error.what());
            }
        }
        transaction.commit();
        note_message_stored(state);
        if (!stored.silent) {
            stored.sender_name = sender_name(*storage, draft.sender_key);
            stored.unread_total = unread_total(*storage);
        }
        return stored;
    } catch (const Error& error) {
        refuse_unstored_message(error);
    }
}

void handle_sealed(const std::shared_ptr<App>& app, const IncomingEnvelope& incoming) {
    AppState& state = app->app_state();
    const EncryptedMessage& envelope = incoming.envelope;
    if (envelope.sender_pk == own_public_key_or_empty(state))
        return;
    ProvenEnvelope proven;
    try {
        proven = verify_envelope_sender(envelope);
    } catch (const CipherError& error) {
        log::lib()->debug("Envelope dropped: {}", error.what());
        return;
    }
    const std::string text = open_envelope(state, proven);
    const Classified classified = classify(text);

    StoredMessage draft;
    draft.sender_key = envelope.sender_pk;
    draft.content = envelope_to_json_text(envelope);
    draft.content_type = classified.content_type;
    draft.timestamp = envelope.timestamp;
    draft.status = to_string(DeliveryStatus::delivered);
    // A file keeps its record, so the chat can show it without opening the envelope.
    const std::string& plaintext = classified.content_type == "text" ? classified.display : text;
    const auto stored = store_incoming(state, draft, classified.display, plaintext, seal_id(proven),
                                       incoming.service_ids);
    if (!stored || stored->silent)
        return;

    emit_to_ui(*app, page_events::new_message,
               {.chat_id = stored->chat_id,
                .msg_id = stored->message_id,
                .sender_pk = envelope.sender_pk,
                .sender_name = stored->sender_name,
                .preview = preview_of(classified.display)});
    send_auto_reply(app, envelope.sender_pk, classified.display);
    // The desktop notification is the page's: only it knows which chat is in view.
    update_tray_badge(*app, stored->unread_total);
}

void handle_sticker(const std::shared_ptr<App>& app, const IncomingSticker& sticker) {
    AppState& state = app->app_state();
    StoredMessage draft;
    draft.sender_key = sticker.sender_pk;
    draft.content = sticker.sticker_url;
    if (draft.sender_key.empty() || draft.sender_key == own_public_key_or_empty(state) ||
        !is_store_sticker_url(draft.content, service_rest_base(state)))
        return;
    draft.content_type = "sticker";
    draft.sealed = false;
    draft.timestamp = app->sleeper().unix_now();
    draft.status = to_string(DeliveryStatus::delivered);
    const auto stored = store_incoming(state, draft, sticker_preview, sticker.sticker_id,
                                       std::nullopt, std::nullopt);
    if (!stored || stored->silent)
        return;
    emit_to_ui(*app, page_events::new_message,
               {.chat_id = stored->chat_id,
                .msg_id = stored->message_id,
                .sender_pk = draft.sender_key,
                .sender_name = std::nullopt,
                .preview = std::string(sticker_preview)});
    update_tray_badge(*app, stored->unread_total);
}

void handle_contact_request(const std::shared_ptr<App>& app,
                            const IncomingContactRequest& request) {
    if (request.sender_pk.empty())
        return;
    try {
        app->app_state().storage.lock()->add_contact_request(request.sender_pk, request.nickname,
                                                             "incoming");
    } catch (const Error& error) {
        log::lib()->warn("Contact request not stored: {}", error.what());
    }
    emit_to_ui(*app, page_events::contact_request,
               {.sender_pk = request.sender_pk, .nickname = request.nickname});
}

}  // namespace

void handle_peer_message(const std::shared_ptr<App>& app, const PeerMessage& message) {
    try {
        std::visit(
            [&app](const auto& incoming) {
                using Kind = std::decay_t<decltype(incoming)>;
                if constexpr (std::is_same_v<Kind, IncomingEnvelope>)
                    handle_sealed(app, incoming);
                else if constexpr (std::is_same_v<Kind, IncomingSticker>)
                    handle_sticker(app, incoming);
                else
                    handle_contact_request(app, incoming);
            },
            message);
    } catch (const UnstoredMessage& refusal) {
        tell_of_unstored_message(*app, refusal);
        throw;
    }
}

}  // namespace lumora
