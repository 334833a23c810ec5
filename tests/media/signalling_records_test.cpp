/*
 * Checks the decoding of session descriptions, ICE candidates and ICE server lists from JSON, and
 * the encoding of the first two. Accepted records are decoded and encoded again and compared with
 * the input; refused ones must throw DecodeError.
 */
#include "media/signalling_records.hpp"

#include <gtest/gtest.h>

#include "common/json_decode.hpp"

namespace lumora::media {
namespace {

using nlohmann::json;

TEST(SignallingRecords, DescriptionsAndCandidatesComeBackInTheirStandardForm) {
    const json offer{{"type", "offer"}, {"sdp", "v=0\r\n"}};
    EXPECT_EQ(json(encode(decode_session_description(offer))), offer);
    // A member that the record does not know is ignored and is gone after the round trip.
    const json answer{{"type", "answer"}, {"sdp", "v=0\r\n"}, {"extra", 1}};
    EXPECT_EQ(json(encode(decode_session_description(answer))),
              json({{"type", "answer"}, {"sdp", "v=0\r\n"}}));

    const json candidate{{"candidate", "candidate:1 1 UDP 1 192.0.2.1 9 typ host"},
                         {"sdpMid", "0"},
                         {"sdpMLineIndex", 0}};
    EXPECT_EQ(json(encode(decode_ice_candidate(candidate))), candidate);
    // A mid alone is enough to place a candidate; the index that was left out comes back as null.
    const json by_mid{{"candidate", ""}, {"sdpMid", "audio"}};
    EXPECT_EQ(json(encode(decode_ice_candidate(by_mid))),
              json({{"candidate", ""}, {"sdpMid", "audio"}, {"sdpMLineIndex", nullptr}}));
}

TEST(SignallingRecords, RefusesWhatNoPeerConnectionTakes) {
    const std::string huge(max_sdp_size + 1, 'x');
    // In order: not an object, a type other than offer or answer, no sdp, an sdp that is not text,
    // and one character over the limit.
    const json descriptions[] = {
        json::array(),
        {{"type", "pranswer"}, {"sdp", "v=0\r\n"}},
        {{"type", "offer"}},
        {{"type", "offer"}, {"sdp", 7}},
        {{"type", "offer"}, {"sdp", huge}},
    };
    for (const auto& value : descriptions)
        EXPECT_THROW(decode_session_description(value), json_decode::DecodeError) << value.dump();

    // In order: not an object, neither mid nor index, a negative index, a fractional index, and a
    // line one character too long.
    const json candidates[] = {
        "candidate:1",
        {{"candidate", "candidate:1"}},
        {{"candidate", "candidate:1"}, {"sdpMLineIndex", -1}},
        {{"candidate", "candidate:1"}, {"sdpMLineIndex", 0.5}},
        {{"candidate", std::string(max_candidate_size + 1, 'c')}, {"sdpMLineIndex", 0}},
    };
    for (const auto& value : candidates)
        EXPECT_THROW(decode_ice_candidate(value), json_decode::DecodeError) << value.dump();
}

TEST(SignallingRecords, TakesTheStunAddressesOfTheIceServers) {
    const json servers = json::parse(R"([
        {"urls": "stun:stun.example.org:3478"},
        {"urls": ["turn:turn.example.org", "stun:192.0.2.7:19302", "stun:bad/path"]},
        {"urls": "stuns:secure.example.org"}
    ])");
    EXPECT_EQ(decode_stun_servers(servers),
              (std::vector<std::string>{"stun://stun.example.org:3478", "stun://192.0.2.7:19302"}));
    EXPECT_TRUE(decode_stun_servers(json::array()).empty());
    // A wrong shape or too many servers does throw, unlike a single address that cannot be used.
    EXPECT_THROW(decode_stun_servers(json::object()), json_decode::DecodeError);
    EXPECT_THROW(decode_stun_servers(json::array({{{"urls", 3}}})), json_decode::DecodeError);
    EXPECT_THROW(decode_stun_servers(
                     json(std::vector<json>(max_ice_servers + 1, {{"urls", "stun:a.example"}}))),
                 json_decode::DecodeError);
}

}  // namespace
}  // namespace lumora::media
