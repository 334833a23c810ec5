#include "net/public_address.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace lumora {
namespace {

struct Block {
    std::uint32_t network;
    int prefix;
};

// Every IPv4 block that is not the public internet.
constexpr Block refused_v4[] = {
    {0x00000000, 8},   // "this network", unspecified
    {0x0A000000, 8},   // private
    {0x64400000, 10},  // carrier-grade NAT
    {0x7F000000, 8},   // loopback
    {0xA9FE0000, 16},  // link-local
    {0xAC100000, 12},  // private
    {0xC0000000, 24},  // IETF protocol assignments
    {0xC0000200, 24},  // documentation
    {0xC0586300, 24},  // 6to4 relay anycast
    {0xC0A80000, 16},  // private
    {0xC6120000, 15},  // benchmarking
    {0xC6336400, 24},  // documentation
    {0xCB007100, 24},  // documentation
    {0xE0000000, 4},   // multicast
    {0xF0000000, 4},   // reserved, broadcast
};

bool in_block(std::uint32_t address, const Block& block) {
    const std::uint32_t mask = ~std::uint32_t{0} << (32 - block.prefix);
    return (address & mask) == block.network;
}

bool is_public_v4(std::uint32_t address) {
    for (const Block& block : refused_v4) {
        if (in_block(address, block))
            return false;
    }
    return true;
}

std::uint32_t v4_at(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

bool starts_with(const std::uint8_t* bytes, std::initializer_list<std::uint8_t> prefix) {
    return std::memcmp(bytes, prefix.begin(), prefix.size()) == 0;
}

bool is_public_v6(const std::uint8_t* b) {
    static constexpr std::array<std::uint8_t, 10> zeros{};
    // ::/96 (unspecified, loopback, IPv4-compatible) and ::ffff:0:0/96 (IPv4-mapped): the
    // IPv4 address decides, and what is left of ::/96 is no public address either.
    if (std::memcmp(b, zeros.data(), zeros.size()) == 0) {
        if (b[10] == 0xff && b[11] == 0xff)
            return is_public_v4(v4_at(b + 12));
        if (b[10] == 0 && b[11] == 0)
            return v4_at(b + 12) > 1 && is_public_v4(v4_at(b + 12));
        return false;
    }
    // NAT64 (64:ff9b::/96 and the local-use 64:ff9b:1::/48) embeds an IPv4 address.
    if (starts_with(b, {0x00, 0x64, 0xff, 0x9b})) {
        static constexpr std::array<std::uint8_t, 8> nat64_zeros{};
        if (std::memcmp(b + 4, nat64_zeros.data(), nat64_zeros.size()) == 0)
            return is_public_v4(v4_at(b + 12));
        return false;
    }
    // 6to4 (2002::/16) embeds one too; Teredo (2001::/32) hides one obfuscated: refused.
    if (starts_with(b, {0x20, 0x02}))
        return is_public_v4(v4_at(b + 2));
    if (starts_with(b, {0x20, 0x01, 0x00, 0x00}))
        return false;
    // Documentation 2001:db8::/32.
    if (starts_with(b, {0x20, 0x01, 0x0d, 0xb8}))
        return false;
    // Unique-local fc00::/7, link-local fe80::/10, site-local fec0::/10, multicast ff00::/8.
    if ((b[0] & 0xfe) == 0xfc)
        return false;
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80)
        return false;
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0xc0)
        return false;
    if (b[0] == 0xff)
        return false;
    // Only global unicast 2000::/3 is the public internet.
    return (b[0] & 0xe0) == 0x20;
}

}  // namespace

bool is_public_address(const sockaddr* address, socklen_t length) {
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in v4{};
        std::memcpy(&v4, address, sizeof v4);
        return is_public_v4(ntohl(v4.sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        return is_public_v6(v6.sin6_addr.s6_addr);
    }
    return false;
}

bool is_loopback_address(const sockaddr* address, socklen_t length) {
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in v4{};
        std::memcpy(&v4, address, sizeof v4);
        return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        return IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
    }
    return false;
}

std::string address_text(const sockaddr* address, socklen_t length) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in v4{};
        std::memcpy(&v4, address, sizeof v4);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    } else {
        return "address of family " + std::to_string(address->sa_family);
    }
    return text;
}

}  // namespace lumora
