#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// The records a peer connection exchanges with the page, in the standard WebRTC
// forms (RTCSessionDescriptionInit, RTCIceCandidateInit, RTCIceServer), so the
// page passes its own objects through unchanged.
namespace lumora::media {

enum class DescriptionType { offer, answer };

struct SessionDescription {
    DescriptionType type = DescriptionType::offer;
    std::string sdp;
};

struct IceCandidate {
    std::string candidate;  // "candidate:1 1 UDP 2015363327 192.0.2.1 50000 typ host"
    std::optional<std::string> sdp_mid;
    std::optional<std::uint32_t> sdp_mline_index;
};

// Longest description and candidate the engine reads: far beyond any real one,
// small enough that parsing a hostile one costs nothing.
inline constexpr std::size_t max_sdp_size = 64 * 1024;
inline constexpr std::size_t max_candidate_size = 1024;
inline constexpr std::size_t max_ice_servers = 16;

// {type: "offer" | "answer", sdp}; json_decode::DecodeError otherwise ("pranswer"
// and "rollback" are not taken).
SessionDescription decode_session_description(const nlohmann::json& value);
nlohmann::ordered_json encode(const SessionDescription& description);

// {candidate, sdpMid, sdpMLineIndex}; at least one of the two positions.
IceCandidate decode_ice_candidate(const nlohmann::json& value);
nlohmann::ordered_json encode(const IceCandidate& candidate);

// The "stun:" addresses among [{urls: text | [text]}] as webrtcbin writes them
// ("stun://host:port"); other kinds of server are skipped.
std::vector<std::string> decode_stun_servers(const nlohmann::json& value);

}  // namespace lumora::media
