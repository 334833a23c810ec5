#include "shell/bridge_message_reader.hpp"

#include <utility>

#include "common/error.hpp"
#include "common/json_byte_arrays.hpp"

namespace lumora {
namespace {

// Where a command's arguments sit in a message {cmd, args: {key: value}}: a file
// sent as an array of numbers is packed into bytes there while it is read.
constexpr int argument_value_depth = 2;

// [the message's JSON text with each long text as "", the long texts' keys], or
// null when a long text has a lone surrogate half (JSON text cannot carry it).
constexpr const char* split_source = R"((message, limit) => {
    const args = message !== null && typeof message === 'object' ? message.args : undefined;
    if (args === null || typeof args !== 'object' || Array.isArray(args)) return [JSON.stringify(message), []];
    const keys = Object.keys(args).filter((key) => typeof args[key] === 'string' && args[key].length > limit);
    if (keys.length === 0) return [JSON.stringify(message), []];
    if (keys.some((key) => !args[key].isWellFormed())) return null;
    const short = { ...args };
    for (const key of keys) short[key] = '';
    return [JSON.stringify({ ...message, args: short }), keys];
})";

// [end, text.substring(start, end)]: at most `count` characters, never ending
// between the two halves of a surrogate pair.
constexpr const char* slice_source = R"((text, start, count) => {
    let end = Math.min(text.length, start + count);
    if (end < text.length && (text.charCodeAt(end - 1) & 0xfc00) === 0xd800) end -= 1;
    return [end, text.substring(start, end)];
})";

GObjectPtr<JSCValue> evaluated(JSCContext* context, const char* source) {
    return GObjectPtr<JSCValue>(jsc_context_evaluate(context, source, -1));
}

GObjectPtr<JSCValue> element(JSCValue* array, guint index) {
    return GObjectPtr<JSCValue>(jsc_value_object_get_property_at_index(array, index));
}

std::string text_of(JSCValue* value) {
    GCharPtr text(jsc_value_to_string(value));
    return text ? std::string(text.get()) : std::string();
}

nlohmann::json parsed(const std::string& text) {
    try {
        // The page shows what peers send: its messages are bounded like the network's.
        return parse_untrusted_json_with_byte_arrays(text, argument_value_depth);
    } catch (const Error&) {
        return nullptr;
    }
}

}  // namespace

const BridgeMessageReader::ContextFunctions& BridgeMessageReader::functions_of(
    JSCContext* context) {
    if (functions_.context.get() != context) {
        functions_.context = GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(context)));
        functions_.split = evaluated(context, split_source);
        functions_.slice = evaluated(context, slice_source);
    }
    return functions_;
}

void BridgeMessageReader::read(JSCValue* message, Deliver deliver) {
    JSCContext* context = jsc_value_get_context(message);
    const ContextFunctions& functions = functions_of(context);
    GObjectPtr<JSCValue> parts(
        jsc_value_function_call(functions.split.get(), JSC_TYPE_VALUE, message, G_TYPE_UINT,
                                static_cast<guint>(long_text_characters), G_TYPE_NONE));
    if (!parts || !jsc_value_is_array(parts.get())) {
        jsc_context_clear_exception(context);
        deliver(nullptr);
        return;
    }
    Waiting waiting;
    waiting.message = parsed(text_of(element(parts.get(), 0).get()));
    waiting.deliver = std::move(deliver);
    const auto keys = element(parts.get(), 1);
    const auto key_count = static_cast<guint>(jsc_value_to_int32(
        GObjectPtr<JSCValue>(jsc_value_object_get_property(keys.get(), "length")).get()));
    if (waiting.message.is_object() && key_count > 0) {
        const GObjectPtr<JSCValue> args(jsc_value_object_get_property(message, "args"));
        for (guint index = 0; index < key_count; ++index) {
            LongText text;
            text.key = text_of(element(keys.get(), index).get());
            text.text =
                GObjectPtr<JSCValue>(jsc_value_object_get_property(args.get(), text.key.c_str()));
            text.length = static_cast<std::size_t>(jsc_value_to_double(
                GObjectPtr<JSCValue>(jsc_value_object_get_property(text.text.get(), "length"))
                    .get()));
            waiting.long_texts.push_back(std::move(text));
        }
        waiting.slice_function =
            GObjectPtr<JSCValue>(JSC_VALUE(g_object_ref(functions.slice.get())));
    }
    if (waiting.long_texts.empty() && waiting_.empty()) {
        waiting.deliver(std::move(waiting.message));
        return;
    }
    waiting_.push_back(std::move(waiting));
    schedule();
}

bool BridgeMessageReader::copy_slice(Waiting& waiting) {
    if (waiting.next_text == waiting.long_texts.size())
        return true;
    LongText& text = waiting.long_texts[waiting.next_text];
    if (waiting.next_offset == 0)
        waiting.copied.reserve(text.length);
    GObjectPtr<JSCValue> slice(
        jsc_value_function_call(waiting.slice_function.get(), JSC_TYPE_VALUE, text.text.get(),
                                G_TYPE_DOUBLE, static_cast<double>(waiting.next_offset),
                                G_TYPE_DOUBLE, static_cast<double>(slice_characters), G_TYPE_NONE));
    waiting.next_offset =
        static_cast<std::size_t>(jsc_value_to_double(element(slice.get(), 0).get()));
    // As bytes, with their length: a NUL in the text stays in it.
    GBytesPtr part(jsc_value_to_string_as_bytes(element(slice.get(), 1).get()));
    if (part) {
        gsize size = 0;
        const auto* bytes = static_cast<const char*>(g_bytes_get_data(part.get(), &size));
        waiting.copied.append(bytes, size);
    }
    if (waiting.next_offset < text.length)
        return false;
    waiting.message["args"][text.key] = std::exchange(waiting.copied, {});
    // The page's copy is not needed any more.
    text.text.reset();
    ++waiting.next_text;
    waiting.next_offset = 0;
    return waiting.next_text == waiting.long_texts.size();
}

gboolean BridgeMessageReader::on_turn(gpointer data) {
    auto& self = *static_cast<BridgeMessageReader*>(data);
    // One slice, or one message, per turn.
    Waiting& first = self.waiting_.front();
    if (!self.copy_slice(first))
        return G_SOURCE_CONTINUE;
    Waiting done = std::move(first);
    self.waiting_.pop_front();
    const bool more = !self.waiting_.empty();
    if (!more)
        self.turn_.reset();
    // The command may end the reader with its window: nothing of it is used after.
    done.deliver(std::move(done.message));
    return more ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void BridgeMessageReader::schedule() {
    if (turn_)
        return;
    turn_.reset(g_idle_source_new());
    g_source_set_callback(turn_.get(), on_turn, this, nullptr);
    g_source_attach(turn_.get(), nullptr);
}

}  // namespace lumora
