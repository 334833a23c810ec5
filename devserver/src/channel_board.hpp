/*
 * Keeps the public channels in memory, keyed by id. Each entry owns its subscribers, a set of
 * public keys that admits no duplicates, and its posts, so erasing a channel removes both along
 * with it.
 */
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lumora::devserver {

struct ChannelPostEntry {
    std::string id;
    std::string author_pk;
    std::string content;
    std::string content_type;
    std::int64_t view_count = 0;
    std::int64_t created_at = 0;
};

struct ChannelEntry {
    std::string id;
    std::string owner_pk;
    std::string name;
    std::string description;
    std::string avatar_url;
    bool verified = false;
    std::int64_t created_at = 0;
    std::set<std::string> subscribers;
    std::vector<ChannelPostEntry> posts;  // oldest first
};

// The public channels, by id.
struct ChannelBoard {
    std::map<std::string, ChannelEntry> channels;
};

}  // namespace lumora::devserver
