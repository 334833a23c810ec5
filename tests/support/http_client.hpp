#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumora::testing {

struct HttpResult {
    long status = 0;
    std::string body;
    std::string transport_error;  // empty when an answer arrived whole

    nlohmann::json json() const { return nlohmann::json::parse(body); }
};

struct HttpCall {
    HttpCall(std::string method, std::string url, std::optional<std::string> body = std::nullopt,
             std::string bearer = "", std::string ca_file = "")
        : method(std::move(method)),
          url(std::move(url)),
          body(std::move(body)),
          bearer(std::move(bearer)),
          ca_file(std::move(ca_file)) {}

    std::string method;
    std::string url;
    std::optional<std::string> body;  // sent as JSON when present
    std::string bearer;               // sent as "Authorization: Bearer ..." when not empty
    std::string ca_file;              // trust this PEM for https
};

// One blocking request with libcurl (10 s bound), as the client would send it.
HttpResult perform(const HttpCall& call);

// Helpers for the common JSON calls against a base URL.
HttpResult post_json(const std::string& base, const std::string& path, const nlohmann::json& body,
                     const std::string& bearer = "", const std::string& ca_file = "");
HttpResult get(const std::string& base, const std::string& path, const std::string& bearer = "");

}  // namespace lumora::testing
