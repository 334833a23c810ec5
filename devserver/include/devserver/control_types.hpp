#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "devserver/http_types.hpp"

namespace lumora::devserver {

// One request as it arrived, for tests that check what a client sent.
struct JournalEntry {
    std::string method;
    std::string target;  // the raw path and query, undecoded
    HeaderList headers;
    std::string body;

    std::optional<std::string> header(std::string_view name) const {
        return find_header(headers, name);
    }
};

// The answer to give to the next request on one route instead of the real one.
struct ScriptedAnswer {
    unsigned status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::chrono::milliseconds delay{0};  // wait this long before answering
    bool stall = false;                  // never answer (until the server stops)
    bool close_mid_answer = false;       // send the head and part of the body, then close
};

struct ConnectionInfo {
    std::uint64_t id = 0;
    std::string user_pk;
    std::string token;  // the bearer token the socket was opened with
    // Relayed frames for the socket that no answered ping has confirmed yet: written, or
    // waiting for the socket to confirm earlier ones.
    std::size_t unconfirmed_frames = 0;
};

// A message that the service posts into a chat when its time comes.
struct ScheduledMessageSpec {
    std::string chat_id;
    std::string sender_pk;
    std::string content;
    std::string type = "text";
    std::int64_t send_at = 0;  // Unix seconds on the service's clock
};

// A reply of the support staff to the user's latest ticket, which then has the status.
struct SupportReplySpec {
    std::string user_pk;
    std::string message;
    std::string status = "in_progress";
};

// A release of the program on the update channel. The signature is the base64 of
// the file's minisign signature file, made by whoever publishes it.
struct UpdateRelease {
    std::string version;
    std::string notes;
    std::string pub_date;
    std::string platform = "linux-x86_64";
    std::string file_name = "Lumora.AppImage";
    std::string file;  // the bytes served
    std::string signature;
};

}  // namespace lumora::devserver
