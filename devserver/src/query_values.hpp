#pragma once

#include <cstdint>
#include <string>

#include "devserver/http_types.hpp"

namespace lumora::devserver {

// A query parameter as a whole number within [0, max]; `fallback` when absent, 400 when
// it is no such number.
std::int64_t query_count(const HttpRequest& request, const std::string& name, std::int64_t fallback,
                         std::int64_t max);

// A query parameter's text; empty when absent.
std::string query_text(const HttpRequest& request, const std::string& name);

}  // namespace lumora::devserver
