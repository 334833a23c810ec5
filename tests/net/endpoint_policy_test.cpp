/*
 * Checks which service URLs parse_service_url accepts and how it splits them. Secure schemes may
 * name a remote host, plain ones a loopback host, and a refusal is thrown as Error, whose text is
 * compared too.
 */
#include "net/endpoint_policy.hpp"

#include <gtest/gtest.h>

#include "common/error.hpp"

namespace lumora {
namespace {

TEST(ServiceUrlPolicy, SecureAnywherePlainOnlyToLoopback) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://svc.example/api", true},
        {"wss://svc.example/ws", true},
        {"http://127.0.0.1:47800", true},
        {"http://127.3.4.5:1/x", true},
        {"ws://localhost:9/ws", true},
        {"ws://[::1]:9/ws", true},
        {"http://svc.example", false},
        {"ws://10.0.0.1/ws", false},
        {"http://128.0.0.1", false},
        {"http://127.0.0.1.svc.example", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        if (c.allowed) {
            EXPECT_NO_THROW(parse_service_url(c.url)) << c.url;
        } else {
            EXPECT_THROW(parse_service_url(c.url), Error) << c.url;
        }
    }
}

TEST(ServiceUrlPolicy, TakesTheUrlApart) {
    const ServiceUrl plain = parse_service_url("ws://[::1]:4100/ws?token=a%2Fb");
    // The brackets belong to the URL syntax and not to the host, while the target keeps its
    // percent escapes undecoded.
    EXPECT_EQ(plain.host, "::1");
    EXPECT_EQ(plain.port, "4100");
    EXPECT_EQ(plain.target, "/ws?token=a%2Fb");
    EXPECT_FALSE(plain.secure);

    const ServiceUrl secure = parse_service_url("wss://svc.example");
    EXPECT_EQ(secure.host, "svc.example");
    // Neither port nor path was given: wss supplies 443, and the target becomes "/".
    EXPECT_EQ(secure.port, "443");
    EXPECT_EQ(secure.target, "/");
    EXPECT_TRUE(secure.secure);
}

TEST(ServiceUrlPolicy, PlainToANetworkHostSaysWhy) {
    try {
        parse_service_url("http://svc.example/api");
        FAIL() << "accepted";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Plain http is allowed only to a loopback host");
    }
}

TEST(ServiceUrlPolicy, ARefusedUrlIsNamedWithoutItsQuery) {
    try {
        parse_service_url("ws://bad host/ws?token=secret-token");
        FAIL() << "accepted";
    } catch (const Error& error) {
        // The space makes the host invalid; the text stops before the question mark, so the token
        // does not travel with the error.
        EXPECT_STREQ(error.what(), "Invalid URL: ws://bad host/ws");
    }
}

}  // namespace
}  // namespace lumora
