// The service's frames about a chat's extras, turned to the local chat they are
// about: the service names its chats by ids of its own.
#include "server/chat_extra_frames.hpp"

#include "app/app.hpp"
#include "app/frame_handlers.hpp"
#include "app/ui_event_payloads.hpp"
#include "common/json_member.hpp"
#include "common/log.hpp"
#include "server/service_ids.hpp"
#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using nlohmann::json;

// What the list preview and the pinned bar show of a text, in characters.
constexpr std::size_t shown_length = 60;
// A poll record is kept as a message's text; a larger one is no poll anyone asked.
constexpr std::size_t poll_record_limit = 64 * 1024;

// A service id given as a text or a whole number; empty for anything else.
std::string id_member(const json& payload, const char* name) {
    // The number 42 and the text "42" both give "42", so an id matches the stored one whichever
    // way the service writes it. A fraction, a null or a missing member gives an empty text.
    if (!payload.is_object())
        return {};
    const auto it = payload.find(name);
    if (it == payload.end())
        return {};
    if (it->is_string())
        return it->get<std::string>();
    return it->is_number_integer() ? it->dump() : std::string();
}

// Nothing is returned both for a chat that could not be matched and for a storage failure, so a
// handler drops the frame in either case instead of failing.
std::optional<std::int64_t> frame_chat(App& app, const json& payload, const std::string& sender) {
    // Read before the storage is locked, so the profile's lock and the storage's are not held
    // together.
    const std::string own = own_key_of(app);
    try {
        auto storage = app.app_state().storage.lock();
        return local_chat_of_frame(*storage, id_member(payload, "chat_id"), sender, own);
    } catch (const Error& error) {
        log::server()->warn("Chat of a frame not read: {}", error.what());
        return std::nullopt;
    }
}

// The first characters of a UTF-8 text.
std::string first_characters(const std::string& text, std::size_t characters) {
    // Counts code points, not bytes: each round takes one byte and then its continuation bytes,
    // those of the form 10xxxxxx. For "éa" and a limit of 1, `end` goes to 1, then over the second
    // byte of "é" to 2, so the cut never splits a character. A text shorter than the limit comes
    // back whole.
    std::size_t end = 0;
    for (std::size_t count = 0; end < text.size() && count < characters; ++count) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return text.substr(0, end);
}

// Who a pin or poll frame comes from: `named` (the devserver's `pinned_by`, or the
// poll's `created_by`), else the frame's sender, as a service relays other frames.
std::string frame_sender(const json& named_in, const char* named, const json& payload) {
    // The first name with a text that is not empty wins, in this order. The records are held by
    // pointer, so no JSON is copied.
    for (const auto& [record, name] :
         {std::pair{&named_in, named}, {&payload, "sender_pk"}, {&payload, "from_pk"}}) {
        if (std::string sender = text_member(*record, name); !sender.empty())
            return sender;
    }
    return {};
}

// frame_chat is called for what it does on the way, and its result is dropped: the event goes out
// unchanged even when the chat is unknown.
void typing(const std::shared_ptr<App>& app, std::string_view, const json& payload) {
    // Learnt for later pins and polls; the page goes by the sender's key.
    if (payload.is_object() && payload.contains("chat_id"))
        frame_chat(*app, payload, text_member(payload, "sender_pk"));
    emit_to_ui(*app, page_events::typing, {.frame = payload});
}

void pin_update(const std::shared_ptr<App>& app, std::string_view, const json& payload) {
    const auto chat = frame_chat(*app, payload, frame_sender(payload, "pinned_by", payload));
    if (!chat)
        return;
    // An empty id means that the pin was taken off; the event then goes out with `pinned` false
    // and no message.
    const std::string service_message = id_member(payload, "message_id");
    PinUpdatePayload event{.chat_id = *chat,
                           .pinned = !service_message.empty(),
                           .message_id = std::nullopt,
                           .text = "",
                           .sender_key = ""};
    if (!service_message.empty()) {
        try {
            auto storage = app->app_state().storage.lock();
            const auto id = storage->message_with_service_id(*chat, "message", service_message);
            const auto message = id ? storage->get_message(*id) : std::nullopt;
            // If the message is not stored here, is deleted or cannot be read, the event still
            // says that something is pinned, only without an id, text or sender. The page must
            // cope with that.
            if (message && !message->is_deleted) {
                event.message_id = message->id;
                event.text = first_characters(message->plaintext.value_or(""), shown_length);
                event.sender_key = message->sender_key;
            }
        } catch (const Error& error) {
            log::server()->warn("Pinned message not read: {}", error.what());
        }
    }
    // Sent after the block above has ended, so the storage is no longer locked.
    emit_to_ui(*app, page_events::pin_update, event);
}

void poll_update(const std::shared_ptr<App>& app, std::string_view, const json& payload) {
    const auto poll = payload.is_object() ? payload.find("poll") : payload.end();
    if (!payload.is_object() || poll == payload.end() || !poll->is_object())
        return;
    // The poll's own `created_by` goes before the frame's sender. The same key helps to find the
    // chat and serves as the sender if the poll names no creator.
    const std::string creator = frame_sender(*poll, "created_by", payload);
    if (const auto chat = frame_chat(*app, payload, creator))
        keep_poll(*app, *chat, *poll, creator);
}

}  // namespace

// Empty while no profile is loaded, so callers must not take the result for a valid key.
std::string own_key_of(App& app) {
    auto profile = app.app_state().profile.lock();
    return *profile ? (*profile)->public_key : std::string();
}

// Stores a poll as a message of the local chat, or renews the one already there, and tells the
// page. It may be called any number of times for one poll: the service's poll id ties the calls to
// a single message. Nothing is returned and no event sent when the poll has no id, is too large or
// cannot be stored.
std::optional<std::int64_t> keep_poll(App& app, std::int64_t chat_id, const json& poll,
                                      const std::string& fallback_sender) {
    const std::string poll_id = id_member(poll, "id");
    if (poll_id.empty()) {
        log::server()->info("Poll without an id dropped");
        return std::nullopt;
    }
    const std::string creator = text_member(poll, "created_by");
    const std::string record = poll.dump();
    // Measured in bytes on the serialised record, which is what gets stored; exactly 65536 still
    // passes.
    if (record.size() > poll_record_limit) {
        log::server()->info("Poll {} dropped: its record has {} bytes", poll_id, record.size());
        return std::nullopt;
    }
    std::int64_t message_id = 0;
    try {
        // The lock is held from the lookup to the commit, so the answer to a command and a frame
        // about the same poll cannot both find nothing and insert it twice. The transaction is
        // declared after the lock and so ends before it is released.
        auto storage = app.app_state().storage.lock();
        Transaction transaction(storage->database());
        if (const auto kept = storage->message_with_service_id(chat_id, "poll", poll_id)) {
            message_id = *kept;
            // Only the record is handed over here: sender, time and preview are set just for a new
            // message, so a vote does not make the poll look newly sent.
            storage->replace_message_record(message_id, record);
        } else {
            StoredMessage message;
            message.chat_id = chat_id;
            message.sender_key = creator.empty() ? fallback_sender : creator;
            message.content = record;
            message.content_type = "poll";
            message.sealed = false;
            // The time at which the poll was first stored on this device, not one from the
            // service's record.
            message.timestamp = app.sleeper().unix_now();
            message.status = "sent";
            const std::string preview =
                "📊 " + first_characters(text_member(poll, "question"), shown_length);
            message_id = storage->insert_message(message, preview, record);
            // Has to follow the insertion, which yields the message id, and to share its
            // transaction: a poll stored without this id would not be found next time and would be
            // inserted again.
            storage->set_message_service_id(message_id, "poll", poll_id);
        }
        transaction.commit();
    } catch (const Error& error) {
        log::server()->warn("Poll {} not kept: {}", poll_id, error.what());
        return std::nullopt;
    }
    // Reached only after the commit and with the lock released, so the page hears of a poll only
    // once it is stored.
    emit_to_ui(app, page_events::poll_update,
               {.chat_id = chat_id, .msg_id = message_id, .poll = poll});
    return message_id;
}

void register_chat_extra_frames(FrameHandlers& frames) {
    frames.add("typing", typing);
    frames.add("pin_update", pin_update);
    frames.add("poll_update", poll_update);
}

}  // namespace lumora
