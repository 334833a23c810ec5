#pragma once

#include <sys/socket.h>

#include <string>

namespace lumora {

// Whether an address belongs to the public internet, so that a fetch of an address a
// web page or a message chose may connect to it. Refused: unspecified, loopback,
// private (10/8, 172.16/12, 192.168/16), CGNAT (100.64/10), link-local (169.254/16,
// fe80::/10), multicast, broadcast, the IETF and documentation blocks, 0/8 and 240/4,
// IPv6 unique-local (fc00::/7), site-local, and any IPv4 address written in an IPv6 form
// (mapped, compatible, NAT64, 6to4, Teredo) whose IPv4 address is refused.
bool is_public_address(const sockaddr* address, socklen_t length);

// Whether an address is a loopback one (127.0.0.0/8 or ::1).
bool is_loopback_address(const sockaddr* address, socklen_t length);

// The address of `length` bytes as text ("10.0.0.1", "::1"), for messages.
std::string address_text(const sockaddr* address, socklen_t length);

}  // namespace lumora
