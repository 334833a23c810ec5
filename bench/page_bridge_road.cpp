/*
 * Passes a command from a JavaScript value to the App and turns its answer back into one. The
 * reader parses the message into an Invocation; the reply writes its value as text at once, and a
 * source on the default main context later rebuilds the value and hands the text on. The blocking
 * call takes the same path, turning the loop until the text lands.
 */
#include "page_bridge_road.hpp"

#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/app.hpp"
#include "app/invocation.hpp"

namespace lumora::bench {
namespace {

// The answer's JSON text, handed to the loop as BridgeReply hands it.
struct PendingAnswer {
    // Borrowed from the road, which must therefore outlive each answer still queued on the loop.
    JSCContext* context;
    bool resolved;
    std::string text;
    std::function<void(std::string)> answered;
};

gboolean deliver_answer(gpointer data) {
    auto& pending = *static_cast<PendingAnswer*>(data);
    if (!pending.resolved) {
        std::cerr << "the command was refused: " << pending.text << '\n';
        std::exit(EXIT_FAILURE);
    }
    // The value the page's promise resolves with.
    GObjectPtr<JSCValue> value(jsc_value_new_from_json(pending.context, pending.text.c_str()));
    // Moved only now, since the engine parsed from this buffer just above.
    pending.answered(std::move(pending.text));
    return G_SOURCE_REMOVE;
}

void free_answer(gpointer data) {
    delete static_cast<PendingAnswer*>(data);
}

}  // namespace

PageBridgeRoad::PageBridgeRoad(std::shared_ptr<App> app)
    : app_(std::move(app)), context_(jsc_context_new()) {}

GObjectPtr<JSCValue> PageBridgeRoad::posted(const std::string& command,
                                            const nlohmann::json& args) {
    const std::string text = nlohmann::json{{"cmd", command}, {"args", args}}.dump();
    return GObjectPtr<JSCValue>(jsc_value_new_from_json(context_.get(), text.c_str()));
}

void PageBridgeRoad::post(JSCValue* message, std::function<void(std::string)> answered) {
    Reply reply([context = context_.get(), answered = std::move(answered)](
                    bool resolved, nlohmann::ordered_json value) {
        auto* pending = new PendingAnswer{
            context, resolved,
            resolved ? value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                     : value.get<std::string>(),
            answered};
        // GLib runs free_answer when the source is removed, so deliver_answer must not delete the
        // data itself.
        g_idle_add_full(G_PRIORITY_DEFAULT, deliver_answer, pending, free_answer);
    });
    // The shared pointer keeps the callback copyable even if Reply is move-only. The reply is
    // moved out on use, so the callback can serve one message only.
    reader_.read(message,
                 [this, reply = std::make_shared<Reply>(std::move(reply))](nlohmann::json parsed) {
                     std::string command = parsed["cmd"];
                     app_->handle_invocation(Invocation{
                         std::move(command), std::move(parsed["args"]), "main", std::move(*reply)});
                 });
}

std::string PageBridgeRoad::call(JSCValue* message, MainLoopWatchdog& loop) {
    std::optional<std::string> answer;
    post(message, [&answer](std::string text) { answer = std::move(text); });
    loop.run_until([&answer] { return answer.has_value(); });
    return std::move(*answer);
}

}  // namespace lumora::bench
