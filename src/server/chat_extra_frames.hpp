#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lumora {

class App;
class FrameHandlers;

// Keeps a poll the service described as the local chat's message of content
// "poll", the record as its text, replacing the record of a poll kept before,
// and tells the page with "poll-update" {chat_id, msg_id, poll}. A record without
// a usable `id` is dropped. Answers the message id. A poll is the service's word,
// not sealed by its creator: it is kept unsealed and shown as such.
std::optional<std::int64_t> keep_poll(App& app, std::int64_t chat_id, const nlohmann::json& poll,
                                      const std::string& fallback_sender);

// The user's own public key, empty without a profile.
std::string own_key_of(App& app);

// "typing" (passed on, its chat learnt), "pin_update" and "poll_update", each
// turned to the local chat it is about; a frame of a chat the user does not have
// is dropped, a poll's too (the service could otherwise open a chat in any
// contact's name).
void register_chat_extra_frames(FrameHandlers& frames);

}  // namespace lumora
