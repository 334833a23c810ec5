/*
 * Copies a request read by Beast into strings the service's own request owns.
 */
#include "request_message.hpp"

#include <string>

namespace lumora::devserver {

HttpRequest to_request(const RequestMessage& message) {
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message) {
        // Appended one by one, so a header sent twice keeps both entries.
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request.body = message.body();
    parse_target(request);
    return request;
}

}  // namespace lumora::devserver
