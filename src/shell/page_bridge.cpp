/*
 * Carries calls from the page to a native handler and their answers back. The constructor injects
 * two scripts and listens for messages; on_message wraps WebKit's reply in a shared BridgeReply
 * and has the message read, then deliver checks its shape and the grant before the handler sees
 * it. Whoever holds the BridgeReply settles it: take hands out the pending reply once, and
 * answer_on_main_loop gives the answer on the main loop.
 */
#include "shell/page_bridge.hpp"

#include "common/error.hpp"
#include "common/log.hpp"
#include "config/app_scheme.hpp"
#include "shell/bridge_door.hpp"
#include "shell/main_loop.hpp"

namespace lumora {

// Holds references of its own to the reply and the script context, because the answer is given
// after the signal that delivered them has returned.
struct BridgeReply::Pending {
    Pending(WebKitScriptMessageReply* reply, JSCContext* context)
        : context(JSC_CONTEXT(g_object_ref(context))),
          reply(webkit_script_message_reply_ref(reply)) {}

    GObjectPtr<JSCContext> context;
    // Released before the context.
    GOwned<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;
};

namespace {

// The signal detail in the PageBridge constructor spells the same name: change both together, or
// messages arrive with nobody listening.
constexpr const char* handler_name = "lumora";

// Always on a later turn of the loop: an error given while WebKit still delivers
// the message would surface in the page as an exception of postMessage itself
// instead of a rejected promise.
// One of the door's scripts, in the top frame only, before the page's own.
GOwned<WebKitUserScript, webkit_user_script_unref> top_frame_script(const char* source,
                                                                    const char* world) {
    // Without a world the script runs among the page's own; a named world keeps its globals apart
    // from them. The last two arguments are the address lists: with none, the script is not
    // limited to certain pages.
    return GOwned<WebKitUserScript, webkit_user_script_unref>(
        world == nullptr
            ? webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
            : webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr));
}

void answer_on_main_loop(std::unique_ptr<BridgeReply::Pending> pending,
                         std::function<void(BridgeReply::Pending&)> answer) {
    // The closure owns the Pending and knows nothing of the BridgeReply, which may be gone when it
    // runs. The shared_ptr lets the closure be copied, which a captured unique_ptr would forbid.
    defer_to_main_loop([pending = std::shared_ptr<BridgeReply::Pending>(std::move(pending)),
                        answer = std::move(answer)] { answer(*pending); });
}

}  // namespace

BridgeReply::BridgeReply(std::unique_ptr<Pending> pending) : pending_(std::move(pending)) {}

BridgeReply::~BridgeReply() {
    // After resolve or reject this finds nothing and sends nothing.
    if (auto pending = take()) {
        answer_on_main_loop(std::move(pending), [](Pending& p) {
            webkit_script_message_reply_return_error_message(p.reply.get(), "no answer");
        });
    }
}

// Moving out leaves pending_ null, so the first caller gets the reply and later ones get null. The
// lock makes that hold when two threads answer at once.
std::unique_ptr<BridgeReply::Pending> BridgeReply::take() {
    std::lock_guard lock(mutex_);
    return std::move(pending_);
}

void BridgeReply::resolve(nlohmann::ordered_json value) {
    auto pending = take();
    if (!pending) {
        return;
    }
    // Invalid UTF-8 from a peer must not throw here: it is replaced.
    auto text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // The value is turned into text on the calling thread; the script value is made only on the
    // main loop, in the context the message came from.
    answer_on_main_loop(std::move(pending), [text = std::move(text)](Pending& p) {
        GObjectPtr<JSCValue> js(jsc_value_new_from_json(p.context.get(), text.c_str()));
        webkit_script_message_reply_return_value(p.reply.get(), js.get());
    });
}

void BridgeReply::reject(std::string text) {
    if (auto pending = take()) {
        answer_on_main_loop(std::move(pending), [text = std::move(text)](Pending& p) {
            webkit_script_message_reply_return_error_message(p.reply.get(), text.c_str());
        });
    }
}

PageBridge::PageBridge(WebKitWebView* view, const ShellGrant& grant, Handler handler)
    : view_(view),
      manager_(WEBKIT_USER_CONTENT_MANAGER(
          g_object_ref(webkit_web_view_get_user_content_manager(view)))),
      grant_(grant),
      handler_(std::move(handler)),
      relay_(top_frame_script(bridge_relay_script(), bridge_world)),
      door_(top_frame_script(bridge_door_script(), nullptr)) {
    webkit_user_content_manager_register_script_message_handler_with_reply(
        manager_.get(), handler_name, bridge_world);
    webkit_user_content_manager_add_script(manager_.get(), relay_.get());
    webkit_user_content_manager_add_script(manager_.get(), door_.get());
    // The signal carries a bare pointer to this object, so the connection must end before the
    // object does.
    message_signal_ = GSignalConnection(
        manager_.get(),
        g_signal_connect(manager_.get(), "script-message-with-reply-received::lumora",
                         G_CALLBACK(on_message), this));
}

PageBridge::~PageBridge() {
    // No message reaches the handler once it is unregistered.
    message_signal_.reset();
    webkit_user_content_manager_remove_script(manager_.get(), door_.get());
    webkit_user_content_manager_remove_script(manager_.get(), relay_.get());
    webkit_user_content_manager_unregister_script_message_handler_in_world(
        manager_.get(), handler_name, bridge_world);
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* message,
                                WebKitScriptMessageReply* reply, gpointer self) {
    auto& bridge = *static_cast<PageBridge*>(self);
    // Shared by the reading callback, deliver and the handler: when the last of them lets go
    // unanswered, the destructor rejects the call.
    auto answer = std::make_shared<BridgeReply>(
        std::make_unique<BridgeReply::Pending>(reply, jsc_value_get_context(message)));

    // The page the message came from, as it is now: a long message is handed
    // on a few turns later.
    const char* uri = webkit_web_view_get_uri(bridge.view_);
    // The address is copied, as WebKit's string may change before the callback runs. The bridge is
    // captured by reference, so the callback must not run after the bridge is gone.
    bridge.reader_.read(
        message, [&bridge, answer, page = std::string(uri ? uri : "")](nlohmann::json parsed) {
            bridge.deliver(std::move(parsed), page, answer);
        });
    // TRUE tells WebKit that the message is handled and the reply may come later.
    return TRUE;
}

void PageBridge::deliver(nlohmann::json parsed, const std::string& page,
                         const std::shared_ptr<BridgeReply>& answer) {
    // The order matters: members are looked up only in an object, and "cmd" is read only once it
    // is known to exist.
    if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
        answer->reject("invalid bridge message");
        return;
    }
    std::string name = parsed["cmd"];
    if (auto refusal = refusal_of(grant_, name, origin_of_page(page))) {
        log::lib()->warn("bridge: refused {} from {}", name, page.empty() ? "(no page)" : page);
        answer->reject(*refusal);
        return;
    }
    // Moved, not copied: the arguments may hold a whole file.
    auto args = parsed.contains("args") && !parsed["args"].is_null() ? std::move(parsed["args"])
                                                                     : nlohmann::json::object();
    // Missing and null arguments both arrive as an empty object, so {"cmd":"x","args":null} gives
    // the handler {}.
    handler_(BridgeInvocation{std::move(name), std::move(args), answer});
}

}  // namespace lumora
