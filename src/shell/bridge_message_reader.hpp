#pragma once

#include <jsc/jsc.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/glib_handles.hpp"

namespace lumora {

// Reads the messages the page posts ({cmd, args: {key: value}}) into JSON on the
// main loop, in the order they were posted. A message is turned into JSON text
// and parsed with the network's bound, a file sent as an array of numbers packed
// into bytes on the way. A text member of the arguments longer than
// `long_text_characters` (a file sent as base64) is left out of that text and
// copied apart, `slice_characters` per loop turn: read at once, a 20 MiB file's
// text held the window still for about half a second. A message waits for those
// before it, so the commands still reach the dispatcher in order.
class BridgeMessageReader {
  public:
    static constexpr std::size_t long_text_characters = 1 << 20;
    static constexpr std::size_t slice_characters = 1 << 20;

    // The message read, or null when it is no JSON object within the bounds
    // (a long text with a lone surrogate half among them, as JSON would refuse it).
    using Deliver = std::function<void(nlohmann::json message)>;

    BridgeMessageReader() = default;
    BridgeMessageReader(const BridgeMessageReader&) = delete;
    BridgeMessageReader& operator=(const BridgeMessageReader&) = delete;

    // Reads the message and hands it to `deliver`: inside this call when it has
    // no long text and nothing waits before it, else on a later turn. Messages
    // still waiting when the reader goes are dropped with it.
    void read(JSCValue* message, Deliver deliver);

    // How many messages wait for their long texts (or for one before them).
    std::size_t waiting() const { return waiting_.size(); }

  private:
    struct LongText {
        std::string key;
        GObjectPtr<JSCValue> text;
        std::size_t length = 0;
    };
    struct Waiting {
        nlohmann::json message;
        std::vector<LongText> long_texts;
        std::size_t next_text = 0;    // the long text being copied
        std::size_t next_offset = 0;  // in characters of that text
        std::string copied;
        GObjectPtr<JSCValue> slice_function;  // of the message's context
        Deliver deliver;
    };

    struct SourceRelease {
        void operator()(GSource* source) const {
            g_source_destroy(source);
            g_source_unref(source);
        }
    };

    // The two functions the reader calls, compiled once per context WebKit
    // hands messages in.
    struct ContextFunctions {
        GObjectPtr<JSCContext> context;
        GObjectPtr<JSCValue> split;
        GObjectPtr<JSCValue> slice;
    };
    const ContextFunctions& functions_of(JSCContext* context);

    static gboolean on_turn(gpointer self);
    // Copies one slice of the first waiting message; true when it is complete.
    bool copy_slice(Waiting& waiting);
    void schedule();

    ContextFunctions functions_;
    std::deque<Waiting> waiting_;
    // The idle source that copies the slices, on the default main context.
    std::unique_ptr<GSource, SourceRelease> turn_;
};

}  // namespace lumora
