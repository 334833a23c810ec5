#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace lumora {

class Identity;

// Which side of the call wrote the session description; each has its own
// context text, so an answer never passes for an offer.
enum class CallDescriptionKind { offer, answer };

// What the check of a session description found.
enum class CallSignatureCheck { valid, invalid, absent };

// The description with `signature` added: the base64 Ed25519 signature by the
// identity key of the kind's context text followed by the description's `sdp`.
// The context text keeps it from ever passing for an envelope's or a login's
// signature. Throws lumora::Error when the description has no `sdp` text.
nlohmann::json sign_call_description(const Identity& identity, CallDescriptionKind kind,
                                     const nlohmann::json& description);

// Checks the `signature` of a received description against the sender's key
// (base58). Absent: no `signature` member. Invalid: anything else that is not a
// good signature of this kind over this `sdp`, a malformed key included.
CallSignatureCheck check_call_description(std::string_view sender_key, CallDescriptionKind kind,
                                          const nlohmann::json& description);

}  // namespace lumora
