/*
 * Defines the channel and post records and the tables that tie their members to JSON names. The
 * JSON record kit uses one table for both directions: reading the service's answers and frames,
 * and writing what the page receives. A member missing from its table would be neither read nor
 * written, so struct and table must change together.
 */
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "channels/record_wording.hpp"
#include "common/json_record_table.hpp"

namespace lumora {

// A public channel as the service describes it to the signed-in user.
struct Channel {
    std::string id;
    std::string owner_pk;
    std::string owner_nickname;
    std::string name;
    std::string description;
    std::string avatar_url;
    // The initial values here matter only for a record built in code; when one is read from JSON,
    // the table demands every field.
    std::int64_t subscriber_count = 0;
    bool is_verified = false;
    bool is_subscribed = false;
    bool is_owner = false;
    // Kept as the text the service sent; nothing here parses it as a time.
    std::string created_at;
};

// One post of a channel.
struct ChannelPost {
    std::string id;
    std::string channel_id;
    std::string channel_name;
    std::string author_pk;
    std::string content;
    std::string content_type;
    std::int64_t view_count = 0;
    std::string created_at;
};

// Every field required; the array form taken too.
constexpr auto json_record_table(std::type_identity<Channel>) {
    using namespace json_record;
    // The std::type_identity argument carries no data; it selects the overload for a type, and
    // lookup finds it because the record lives in this same namespace. The array form goes by
    // position, so the order of the entries matters: a channel is eleven values, from id to
    // created_at.
    return table(
        Options{.wording = struct_wording(
                    "invalid type: {described}, expected struct Channel",
                    "invalid length {length}, expected struct Channel with {count} elements"),
                .array_form = true},
        required("id", &Channel::id), required("owner_pk", &Channel::owner_pk),
        required("owner_nickname", &Channel::owner_nickname), required("name", &Channel::name),
        required("description", &Channel::description),
        required("avatar_url", &Channel::avatar_url),
        required("subscriber_count", &Channel::subscriber_count),
        required("is_verified", &Channel::is_verified),
        required("is_subscribed", &Channel::is_subscribed),
        required("is_owner", &Channel::is_owner), required("created_at", &Channel::created_at));
}

constexpr auto json_record_table(std::type_identity<ChannelPost>) {
    using namespace json_record;
    // As an array, a post is eight values in this order, so moving an entry changes which value
    // lands in which member.
    return table(
        Options{.wording = struct_wording(
                    "invalid type: {described}, expected struct ChannelPost",
                    "invalid length {length}, expected struct ChannelPost with {count} elements"),
                .array_form = true},
        required("id", &ChannelPost::id), required("channel_id", &ChannelPost::channel_id),
        required("channel_name", &ChannelPost::channel_name),
        required("author_pk", &ChannelPost::author_pk), required("content", &ChannelPost::content),
        required("content_type", &ChannelPost::content_type),
        required("view_count", &ChannelPost::view_count),
        required("created_at", &ChannelPost::created_at));
}

}  // namespace lumora
