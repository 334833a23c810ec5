#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::devserver {

struct SupportReply {
    std::string id;
    std::string message;
    std::int64_t created_at = 0;
};

// One message of a user to the support staff, with the staff's replies.
struct SupportTicket {
    std::string id;
    std::string user_pk;
    std::string message;
    std::string status = "open";
    std::int64_t created_at = 0;
    std::vector<SupportReply> replies;
};

struct SupportDesk {
    std::vector<SupportTicket> tickets;  // oldest first
};

}  // namespace lumora::devserver
