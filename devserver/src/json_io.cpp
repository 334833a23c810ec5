/*
 * Turns client JSON into checked values and renders answers and frames back into text. object_body
 * yields the object from which the member readers take typed values, and what they refuse is
 * thrown as an ApiError with status 400. On the way out, responses and frames all pass through
 * dump_json and so share its handling of bad UTF-8.
 */
#include "json_io.hpp"

#include "common/error.hpp"
#include "common/json_depth.hpp"

namespace lumora::devserver {

using nlohmann::json;

json parse_bounded(std::string_view text) {
    // Returning true keeps every parsed value; the callback serves only the depth check, which
    // stops the parse by throwing.
    const auto bounded = [](int depth, json::parse_event_t event, json&) {
        refuse_deep_json(depth, event);
        return true;
    };
    // The last argument turns off the library's own parse exceptions, so bad syntax gives a
    // discarded value, while the callback's exception still gets through.
    return json::parse(text, bounded, false);
}

nlohmann::json object_body(const HttpRequest& request) {
    json body;
    try {
        body = parse_bounded(request.body);
    } catch (const Error& error) {
        throw ApiError(400, error.what());
    }
    // A discarded value is not an object either, so testing it first is what gives bad syntax its
    // own message.
    if (body.is_discarded())
        throw ApiError(400, "malformed JSON body");
    if (!body.is_object())
        throw ApiError(400, "JSON object expected");
    return body;
}

std::string required_string(const json& object, const char* name) {
    const auto it = object.find(name);
    // An explicit null counts as missing.
    if (it == object.end() || it->is_null()) {
        throw ApiError(400, std::string("missing field: ") + name);
    }
    if (!it->is_string())
        throw ApiError(400, std::string("field must be a string: ") + name);
    return it->get<std::string>();
}

std::optional<std::string> optional_string(const json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    // Null counts as absent, but another type is still refused rather than ignored.
    if (!it->is_string())
        throw ApiError(400, std::string("field must be a string: ") + name);
    return it->get<std::string>();
}

bool required_bool(const json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        throw ApiError(400, std::string("missing field: ") + name);
    }
    if (!it->is_boolean())
        throw ApiError(400, std::string("field must be a boolean: ") + name);
    return it->get<bool>();
}

// The result refers into object, which must outlive it; do not pass a temporary.
const json& required_array(const json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        throw ApiError(400, std::string("missing field: ") + name);
    }
    if (!it->is_array())
        throw ApiError(400, std::string("field must be an array: ") + name);
    return *it;
}

std::string dump_json(const json& value) {
    // -1 leaves out line breaks and indentation, false keeps non-ASCII text as UTF-8, and the
    // replace handler writes U+FFFD where the default one would throw.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

HttpResponse json_response(const json& value, unsigned status) {
    return HttpResponse{status, dump_json(value), "application/json"};
}

HttpResponse error_response(unsigned status, std::string_view message) {
    return json_response(json{{"error", message}}, status);
}

HttpResponse ok_response() {
    return json_response(json{{"ok", true}});
}

std::string frame_text(std::string_view type, const json& payload) {
    return dump_json(json{{"type", type}, {"payload", payload}});
}

}  // namespace lumora::devserver
