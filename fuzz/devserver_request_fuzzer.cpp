// Bytes as a client writes them on one connection to the devserver: read with the
// HTTP parser as its network code reads them, request after request while the
// connection is kept alive, into the routes of a fresh service. The users of the
// first two RFC 8032 seeds have signed in; "$TOKEN" in the input stands for the
// first one's bearer token, which is new in every service.
#include <sodium.h>

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/hex.hpp"
#include "devserver/dev_server.hpp"
#include "devserver/http_types.hpp"
#include "devserver/service_clock.hpp"
#include "network.hpp"
#include "request_message.hpp"
#include "service.hpp"
#include "support/test_keys.hpp"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using lumora::devserver::RequestMessage;

lumora::devserver::HttpResponse post(lumora::devserver::Service& service, std::string path,
                                     const nlohmann::json& body) {
    lumora::devserver::HttpRequest request;
    request.method = "POST";
    request.target = std::move(path);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = body.dump();
    lumora::devserver::parse_target(request);
    return service.handle(request);
}

// Signs in with the seed's key through the challenge, as the client does; the token.
std::string sign_in(lumora::devserver::Service& service, std::string_view seed_hex) {
    using namespace lumora;
    const testing::SecretKey secret = testing::secret_key_from_seed(seed_hex);
    const std::string key = testing::identity_from_seed(seed_hex).public_key_base58();
    const auto challenge =
        nlohmann::json::parse(
            post(service, "/api/v1/auth/challenge", {{"public_key", key}}).body)["challenge"]
            .get<std::string>();
    const testing::Bytes message = testing::from_hex(challenge);
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secret.data());
    const auto answer =
        post(service, "/api/v1/auth/verify",
             {{"public_key", key}, {"challenge", challenge}, {"signature", hex_encode(signature)}});
    return nlohmann::json::parse(answer.body)["token"].get<std::string>();
}

// The input with every "$TOKEN" replaced by the token.
std::string with_token(std::string_view input, const std::string& token) {
    static constexpr std::string_view placeholder = "$TOKEN";
    std::string text;
    text.reserve(input.size());
    for (std::size_t at = input.find(placeholder); at != std::string_view::npos;
         at = input.find(placeholder)) {
        text.append(input.substr(0, at)).append(token);
        input.remove_prefix(at + placeholder.size());
    }
    return text.append(input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumora::devserver;
    ServiceClock clock(1'700'000'000);
    // As the program runs it: relayed frames wait for the pings' confirmation.
    const std::size_t message_size_limit = DevServerOptions{}.message_size_limit;
    Service service(clock, true, message_size_limit);
    const std::string token = sign_in(service, lumora::testing::seed_one);
    sign_in(service, lumora::testing::seed_two);
    const std::string input =
        with_token(std::string_view(reinterpret_cast<const char*>(data), size), token);
    std::string_view rest = input;
    while (!rest.empty()) {
        http::request_parser<http::string_body> parser;
        parser.body_limit(message_size_limit);
        parser.eager(true);
        beast::error_code error;
        while (!parser.is_done()) {
            const std::size_t used =
                parser.put(boost::asio::buffer(rest.data(), rest.size()), error);
            rest.remove_prefix(used);
            if (error == http::error::need_more && used > 0 && !rest.empty()) {
                error = {};
                continue;
            }
            break;
        }
        if (error || !parser.is_done())
            return 0;  // the connection ends: nothing more is read from it
        RequestMessage message = parser.release();
        const HttpRequest request = to_request(message);
        if (beast::websocket::is_upgrade(message)) {
            // The handshake's one question to the service; the socket leaves HTTP.
            const auto token = request.query.find("token");
            if (token != request.query.end())
                service.user_of_token(token->second);
            return 0;
        }
        service.handle(request);
        if (!message.keep_alive())
            return 0;
    }
    return 0;
}
