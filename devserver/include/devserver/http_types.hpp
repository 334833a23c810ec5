#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora::devserver {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The first header of that name, compared without regard to case.
std::optional<std::string> find_header(const HeaderList& headers, std::string_view name);

// One HTTP request as the routes see it, apart from the network code.
struct HttpRequest {
    std::string method;                        // "GET", "POST", ...
    std::string target;                        // raw, exactly as received (path and query)
    std::vector<std::string> segments;         // the path's segments, each percent-decoded
    std::map<std::string, std::string> query;  // form-decoded query parameters
    HeaderList headers;
    std::string body;

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
    // The raw path without its query.
    std::string_view raw_path() const;
};

struct HttpResponse {
    unsigned status = 200;
    std::string body;
    std::string content_type = "application/json";
};

// Splits a raw target into decoded segments and query parameters.
void parse_target(HttpRequest& request);

std::string percent_decode(std::string_view text, bool plus_is_space);

}  // namespace lumora::devserver
