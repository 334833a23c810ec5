#pragma once

#include <jsc/jsc.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/glib_handles.hpp"
#include "main_loop_watchdog.hpp"
#include "shell/bridge_message_reader.hpp"

namespace lumora {
class App;
}

namespace lumora::bench {

// What the window's loop does for one command from the page, with WebKit's own
// JavaScript engine standing in for the page: the posted message, a JavaScript
// value, is read by the page bridge's reader; the invocation goes to the App; its
// answer, written as JSON text where it was given, becomes a JavaScript value on
// a later turn of the loop.
// What WebKit itself does around that (carrying the message between processes)
// is not in it.
class PageBridgeRoad {
  public:
    explicit PageBridgeRoad(std::shared_ptr<App> app);

    // The page's message {cmd, args} as a value of the page's context; made
    // before a measured span, as the page builds it before posting.
    GObjectPtr<JSCValue> posted(const std::string& command, const nlohmann::json& args);

    // Hands the message over as the bridge does; once its answer became a value,
    // on the loop, `answered` gets the answer's JSON text. A refusal ends the
    // run, since the figures would measure an error path.
    void post(JSCValue* message, std::function<void(std::string answer)> answered);

    // The same, turning the loop until the answer came; answers its text (left
    // for the caller to read after the span).
    std::string call(JSCValue* message, MainLoopWatchdog& loop);

  private:
    std::shared_ptr<App> app_;
    GObjectPtr<JSCContext> context_;
    BridgeMessageReader reader_;
};

}  // namespace lumora::bench
