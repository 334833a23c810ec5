/*
 * Turns the page's JSON into bounded signalling records and writes such records back as JSON. Each
 * decoder checks the outer shape first, then reads fields through member and bounded_text, so a
 * bad record ends in a DecodeError before the caller gets anything. Fault::type marks a wrong JSON
 * kind, Fault::value a right kind with unacceptable content. Nothing changes between calls, so the
 * functions need no order.
 */
#include "media/signalling_records.hpp"

#include "common/json_decode.hpp"

namespace lumora::media {
namespace {

using json_decode::DecodeError;
using json_decode::Fault;

// A missing key and an explicit null look the same to callers. The result is a reference into the
// record, or to the static null, so it must not outlive the record.
const nlohmann::json& member(const nlohmann::json& record, const char* key) {
    static const nlohmann::json null_value;
    auto found = record.find(key);
    return found == record.end() ? null_value : *found;
}

void require_record(const nlohmann::json& value, const char* what) {
    if (!value.is_object())
        throw DecodeError(
            std::string("invalid type: ") + json_decode::describe(value) + ", expected " + what,
            Fault::type);
}

std::string bounded_text(const nlohmann::json& value, const char* key, std::size_t limit) {
    std::string text = json_decode::text(member(value, key));
    // Counts bytes, not characters, and the limit itself passes: with 1024, a text of 1024 bytes
    // is taken and one of 1025 throws.
    if (text.size() > limit)
        throw DecodeError(std::string(key) + " longer than " + std::to_string(limit) + " bytes",
                          Fault::value);
    return text;
}

// "stun:host:port" -> "stun://host:port"; nothing for another scheme.
std::optional<std::string> stun_address(const std::string& url) {
    constexpr std::string_view prefix = "stun:";
    if (url.rfind(prefix, 0) != 0)
        return std::nullopt;
    std::string rest = url.substr(prefix.size());
    if (rest.rfind("//", 0) == 0)
        rest.erase(0, 2);
    // A bare "stun:", or an address with a query, path or space, is skipped like a foreign scheme
    // instead of failing the whole list.
    if (rest.empty() || rest.find_first_of("?/ ") != std::string::npos)
        return std::nullopt;
    return "stun://" + rest;
}

}  // namespace

SessionDescription decode_session_description(const nlohmann::json& value) {
    require_record(value, "a session description");
    const std::string type = json_decode::text(member(value, "type"));
    SessionDescription description;
    if (type == "offer")
        description.type = DescriptionType::offer;
    else if (type == "answer")
        description.type = DescriptionType::answer;
    else
        throw DecodeError("unknown description type \"" + type + "\"", Fault::value);
    description.sdp = bounded_text(value, "sdp", max_sdp_size);
    return description;
}

nlohmann::ordered_json encode(const SessionDescription& description) {
    return {{"type", description.type == DescriptionType::offer ? "offer" : "answer"},
            {"sdp", description.sdp}};
}

IceCandidate decode_ice_candidate(const nlohmann::json& value) {
    require_record(value, "an ICE candidate");
    IceCandidate candidate;
    candidate.candidate = bounded_text(value, "candidate", max_candidate_size);
    if (const auto& mid = member(value, "sdpMid"); !mid.is_null())
        candidate.sdp_mid = bounded_text(value, "sdpMid", max_candidate_size);
    if (const auto& index = member(value, "sdpMLineIndex"); !index.is_null())
        candidate.sdp_mline_index = json_decode::u32(index);
    // Tests presence, not value, so index 0 is a position and suffices without sdpMid.
    if (!candidate.sdp_mid && !candidate.sdp_mline_index)
        throw DecodeError("an ICE candidate needs sdpMid or sdpMLineIndex", Fault::value);
    return candidate;
}

nlohmann::ordered_json encode(const IceCandidate& candidate) {
    nlohmann::ordered_json value{{"candidate", candidate.candidate}};
    // An unset position is written as null rather than left out, so both keys are present in the
    // result and decode_ice_candidate reads them back as unset.
    value["sdpMid"] = candidate.sdp_mid ? nlohmann::ordered_json(*candidate.sdp_mid) : nullptr;
    value["sdpMLineIndex"] =
        candidate.sdp_mline_index ? nlohmann::ordered_json(*candidate.sdp_mline_index) : nullptr;
    return value;
}

std::vector<std::string> decode_stun_servers(const nlohmann::json& value) {
    if (!value.is_array())
        throw DecodeError("invalid type: " + json_decode::describe(value) + ", expected a sequence",
                          Fault::type);
    if (value.size() > max_ice_servers)
        throw DecodeError("more than " + std::to_string(max_ice_servers) + " ICE servers",
                          Fault::value);
    std::vector<std::string> addresses;
    for (const auto& server : value) {
        require_record(server, "an ICE server");
        const auto& urls = member(server, "urls");
        // A single text becomes a list of one, so both forms share the loop below. The cap applies
        // per server too: 16 servers of 16 URLs give at most 256 addresses, in the page's order.
        std::vector<std::string> texts = urls.is_array()
                                             ? json_decode::list(urls, json_decode::text)
                                             : std::vector{json_decode::text(urls)};
        if (texts.size() > max_ice_servers)
            throw DecodeError("more than " + std::to_string(max_ice_servers) + " ICE server URLs",
                              Fault::value);
        for (const auto& url : texts) {
            if (auto address = stun_address(url))
                addresses.push_back(std::move(*address));
        }
    }
    return addresses;
}

}  // namespace lumora::media
