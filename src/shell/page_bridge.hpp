#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "app/glib_handles.hpp"
#include "config/shell_grant.hpp"
#include "shell/bridge_message_reader.hpp"

namespace lumora {

// The one answer to one invocation. It may be given from any thread; the answer
// reaches the page through the main loop. An invocation dropped without an answer
// is rejected, so no page promise waits for ever.
class BridgeReply {
  public:
    struct Pending;
    explicit BridgeReply(std::unique_ptr<Pending> pending);
    BridgeReply(const BridgeReply&) = delete;
    BridgeReply& operator=(const BridgeReply&) = delete;
    ~BridgeReply();

    void resolve(nlohmann::ordered_json value);
    void reject(std::string text);

  private:
    std::unique_ptr<Pending> take();

    std::mutex mutex_;
    std::unique_ptr<Pending> pending_;
};

struct BridgeInvocation {
    std::string name;  // a command ("get_identity") or a shell operation ("plugin:window|close")
    nlohmann::json args;
    std::shared_ptr<BridgeReply> reply;
};

// The page-to-native bridge of one web view: the message handler "lumora" with
// reply. Only the main frame reaches it (bridge_door.hpp says how), and an
// invocation reaches the handler only while the view shows a page of the
// application's own scheme and, for a shell operation, only inside the grant.
class PageBridge {
  public:
    using Handler = std::function<void(BridgeInvocation)>;

    PageBridge(WebKitWebView* view, const ShellGrant& grant, Handler handler);
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;
    ~PageBridge();

  private:
    static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer self);
    // Checks the message read from `page` and hands it to the handler.
    void deliver(nlohmann::json parsed, const std::string& page,
                 const std::shared_ptr<BridgeReply>& answer);

    WebKitWebView* view_;
    GObjectPtr<WebKitUserContentManager> manager_;  // kept alive past the view's disposal
    ShellGrant grant_;
    Handler handler_;
    BridgeMessageReader reader_;  // after the handler: it goes first
    GOwned<WebKitUserScript, webkit_user_script_unref> relay_;
    GOwned<WebKitUserScript, webkit_user_script_unref> door_;
    GSignalConnection message_signal_;  // after the manager: it goes first
};

}  // namespace lumora
