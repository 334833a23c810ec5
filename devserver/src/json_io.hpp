#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "devserver/http_types.hpp"

namespace lumora::devserver {

// A refusal that reaches the client as {"error": message} with the given status.
class ApiError : public std::runtime_error {
  public:
    ApiError(unsigned status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    unsigned status() const { return status_; }

  private:
    unsigned status_;
};

// Parses JSON from a client with the nesting bound: discarded when it is no JSON, and
// lumora::Error when it nests too deeply (refused while reading, before anything copies it).
nlohmann::json parse_bounded(std::string_view text);

// The request body as a JSON object: 400 when it is not JSON, nests too deeply or is not
// an object.
nlohmann::json object_body(const HttpRequest& request);

// Members of a request object: 400 naming the member when it is missing or mistyped.
std::string required_string(const nlohmann::json& object, const char* name);
std::optional<std::string> optional_string(const nlohmann::json& object, const char* name);
bool required_bool(const nlohmann::json& object, const char* name);
const nlohmann::json& required_array(const nlohmann::json& object, const char* name);

HttpResponse json_response(const nlohmann::json& value, unsigned status = 200);
HttpResponse error_response(unsigned status, std::string_view message);
HttpResponse ok_response();

// Compact JSON text; invalid UTF-8 from a peer is replaced rather than thrown on.
std::string dump_json(const nlohmann::json& value);

// A WebSocket frame {"type", "payload"} as text.
std::string frame_text(std::string_view type, const nlohmann::json& payload);

}  // namespace lumora::devserver
