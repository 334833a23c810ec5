#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace lumora {

class Identity;

// Which side of the call wrote the session description; each has its own
// context text, so an answer never passes for an offer.
enum class CallDescriptionKind { offer, answer };

// What the check of a session description found.
enum class CallSignatureCheck { valid, invalid, absent };

// The two ends of a call, base58 keys: the caller sends the offer, the callee
// answers it.
struct CallParties {
    std::string caller_key;
    std::string callee_key;
};

// How far a description's time may lie from the receiver's clock, either way.
inline constexpr std::int64_t call_signature_window_seconds = 120;

// The longest call id taken from a peer.
inline constexpr std::size_t max_call_id_length = 64;

// A fresh call id: 128 random bits in hexadecimal.
std::string new_call_id();

// The description with `call_id`, `signed_at` and `signature` added. The
// signature (base64 Ed25519 by the identity key) covers the kind's context
// text, both parties' keys, the call id, the time and the `sdp`, each ended by
// a zero byte: so a relay can neither send it to anyone else, nor pass it off
// as another caller's, nor keep it for later, nor put its own media keys in.
// The context text keeps it from ever passing for an envelope's or a login's
// signature. Throws lumora::Error when the description has no `sdp` text.
nlohmann::json sign_call_description(const Identity& identity, CallDescriptionKind kind,
                                     const CallParties& parties, const std::string& call_id,
                                     std::int64_t signed_at, const nlohmann::json& description);

// What the check of a received description found, and the call id it names
// (empty unless valid).
struct CheckedCallDescription {
    CallSignatureCheck check = CallSignatureCheck::absent;
    std::string call_id;
};

// Checks a received description against the parties the receiver expects (its
// own key, and the relaying sender's): signed by the caller's key for an offer,
// the callee's for an answer, over these keys, its `call_id`, its `signed_at`
// and its `sdp`, with `signed_at` within the window of `now`. Absent: no
// `signature` member. Invalid: anything else that is not such a signature, a
// malformed key or call id included.
CheckedCallDescription check_call_description(CallDescriptionKind kind, const CallParties& expected,
                                              const nlohmann::json& description, std::int64_t now);

}  // namespace lumora
