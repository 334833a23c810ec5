/*
 * Checks two address predicates against literal addresses: one for the public internet, one for
 * loopback. A helper turns text into the socket address structure that both take, so a case needs
 * no more than a string and the expected answer. One test builds the structure by hand, because it
 * has to pass a wrong length.
 */
#include "net/public_address.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>
#include <string>

namespace lumora {
namespace {

// The predicate asked about the address written as text.
bool holds(bool (*predicate)(const sockaddr*, socklen_t), const std::string& text) {
    sockaddr_in6 v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        return predicate(reinterpret_cast<const sockaddr*>(&v6), sizeof v6);
    }
    sockaddr_in v4{};
    // A mistyped table entry stops the test here instead of being judged as the zero address.
    if (inet_pton(AF_INET, text.c_str(), &v4.sin_addr) != 1)
        throw std::invalid_argument(text);
    v4.sin_family = AF_INET;
    return predicate(reinterpret_cast<const sockaddr*>(&v4), sizeof v4);
}

bool is_public(const std::string& text) {
    return holds(is_public_address, text);
}

TEST(PublicAddress, OnlyThePublicInternetIsAllowed) {
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"93.184.216.34", true},
        {"8.8.8.8", true},
        {"100.63.255.255", true},
        {"100.128.0.0", true},
        {"172.15.255.255", true},
        {"172.32.0.0", true},
        {"0.0.0.0", false},
        {"0.1.2.3", false},
        {"127.0.0.1", false},
        {"127.0.0.2", false},
        {"10.1.2.3", false},
        {"172.16.0.1", false},
        {"172.31.255.255", false},
        {"192.168.1.1", false},
        {"100.64.0.1", false},
        {"100.127.255.255", false},
        {"169.254.169.254", false},
        {"224.0.0.1", false},
        {"239.255.255.250", false},
        {"255.255.255.255", false},
        {"240.0.0.1", false},
        {"192.0.2.1", false},
        {"2606:4700:4700::1111", true},
        {"2001:4860:4860::8888", true},
        {"::", false},
        {"::1", false},
        {"fc00::1", false},
        {"fd12:3456::1", false},
        {"fe80::1", false},
        {"febf::1", false},
        {"fec0::1", false},
        {"ff02::1", false},
        {"2001:db8::1", false},
        {"::ffff:127.0.0.1", false},
        {"::ffff:10.0.0.1", false},
        {"::ffff:169.254.169.254", false},
        {"::ffff:93.184.216.34", true},
        {"::127.0.0.1", false},
        {"::10.0.0.1", false},
        {"::93.184.216.34", true},
        {"64:ff9b::7f00:1", false},
        {"64:ff9b::5db8:d822", true},
        {"2002:7f00:1::1", false},
        {"2002:5db8:d822::1", true},
        {"2001:0:4136:e378::1", false},
        {"4000::1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(is_public(c.address), c.allowed);
    }
}

TEST(PublicAddress, AnAddressShorterThanItsFamilyIsRefused) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, "8.8.8.8", &v4.sin_addr);
    EXPECT_TRUE(is_public_address(reinterpret_cast<const sockaddr*>(&v4), sizeof v4));
    // One byte short of sockaddr_in, the address that just passed is refused, so the answer
    // depends on the given length and not on the family alone.
    EXPECT_FALSE(is_public_address(reinterpret_cast<const sockaddr*>(&v4), sizeof v4 - 1));
}

TEST(LoopbackAddress, OnlyTheLoopbackBlocksCount) {
    for (const char* address : {"127.0.0.1", "127.10.0.3", "::1"})
        EXPECT_TRUE(holds(is_loopback_address, address)) << address;
    for (const char* address :
         {"10.0.0.1", "128.0.0.1", "8.8.8.8", "::", "::ffff:127.0.0.1", "fe80::1"})
        EXPECT_FALSE(holds(is_loopback_address, address)) << address;
}

}  // namespace
}  // namespace lumora
