/*
 * Holds the store's data as plain structs and ties each to its JSON form through a constant table
 * of member names and field pointers. The json_record code works from these tables, so a new
 * member needs both a field and an entry. Records nest: a pack contains its stickers and a
 * received gift contains the gift itself, and the inner records follow their own tables. The types
 * read from the server carry error texts naming their struct, while StoreListing, which is only
 * written, uses plain options.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "channels/record_wording.hpp"
#include "common/json_record_table.hpp"

namespace lumora {

// One sticker of a pack.
struct ServerSticker {
    std::string id;
    // Nothing here compares this with the id of the pack that contains the sticker.
    std::string pack_id;
    std::string file_url;
    std::string emoji;
    // Carried along as a number only; the stickers keep the order in which they were listed.
    std::int32_t sort_order = 0;
};

// A sticker pack of the store.
struct ServerStickerPack {
    std::string id;
    std::string name;
    std::string description;
    std::string cover_url;
    double price = 0;
    // Independent of price: no code here derives one from the other, so set both when building a
    // pack by hand.
    bool is_free = false;
    bool is_active = false;
    std::vector<ServerSticker> stickers;
    // Required like the other members, so a pack that leaves it out is refused and not taken as
    // unpurchased.
    bool is_purchased = false;
};

// A gift on offer.
struct ServerGift {
    std::string id;
    std::string name;
    std::string description;
    std::string image_url;
    double price = 0;
    bool is_active = false;
};

// A gift the user received.
struct ServerUserGift {
    std::string id;
    // The whole gift and not just its id, so it can be shown without a second lookup.
    ServerGift gift;
    std::string from_pk;
    std::string from_name;
    // Unset when the gift came without a message, which differs from an empty one.
    std::optional<std::string> message;
    bool is_visible = false;
    // Kept as the text received; no date is parsed here.
    std::string sent_at;
};

// The answer to a purchase.
struct PaymentResult {
    std::string id;
    // Free text and not an enumeration, so a value unknown to this program is still read.
    std::string status;
    // Means something only together with currency; the catalogue's prices carry no currency of
    // their own.
    double amount = 0;
    std::string currency;
    std::string type;
    std::optional<std::string> item_id;
};

// The whole catalogue in one answer; written only.
struct StoreListing {
    // Filled from a request of its own, like the two lists below. An empty list can mean that
    // there is nothing to show or that its request failed. A pack may appear both here and in
    // my_sticker_packs, as duplicates are not removed.
    std::vector<ServerStickerPack> sticker_packs;
    std::vector<ServerGift> gifts;
    std::vector<ServerStickerPack> my_sticker_packs;
};

// The type_identity parameter is a tag: it selects the overload for one exact struct without
// needing an object of it, and being in this namespace it can be found through the struct's own
// type.
constexpr auto json_record_table(std::type_identity<ServerSticker>) {
    using namespace json_record;
    // The {described}, {length} and {count} marks are filled in when an error is worded, so they
    // must stay spelled this way. array_form goes with the wrong-length text, which counts
    // elements: five for this struct.
    return table(
        Options{.wording = struct_wording(
                    "invalid type: {described}, expected struct ServerSticker",
                    "invalid length {length}, expected struct ServerSticker with {count} elements"),
                .array_form = true},
        required("id", &ServerSticker::id), required("pack_id", &ServerSticker::pack_id),
        required("file_url", &ServerSticker::file_url), required("emoji", &ServerSticker::emoji),
        required("sort_order", &ServerSticker::sort_order));
}

constexpr auto json_record_table(std::type_identity<ServerStickerPack>) {
    using namespace json_record;
    // The wrong-length text is two literals that the compiler joins, so the space after "with" has
    // to stay. The stickers entry relies on the ServerSticker table for each element.
    return table(Options{.wording = struct_wording(
                             "invalid type: {described}, expected struct ServerStickerPack",
                             "invalid length {length}, expected struct ServerStickerPack with "
                             "{count} elements"),
                         .array_form = true},
                 required("id", &ServerStickerPack::id), required("name", &ServerStickerPack::name),
                 required("description", &ServerStickerPack::description),
                 required("cover_url", &ServerStickerPack::cover_url),
                 required("price", &ServerStickerPack::price),
                 required("is_free", &ServerStickerPack::is_free),
                 required("is_active", &ServerStickerPack::is_active),
                 required("stickers", &ServerStickerPack::stickers),
                 required("is_purchased", &ServerStickerPack::is_purchased));
}

constexpr auto json_record_table(std::type_identity<ServerGift>) {
    using namespace json_record;
    return table(
        Options{.wording = struct_wording(
                    "invalid type: {described}, expected struct ServerGift",
                    "invalid length {length}, expected struct ServerGift with {count} elements"),
                .array_form = true},
        required("id", &ServerGift::id), required("name", &ServerGift::name),
        required("description", &ServerGift::description),
        required("image_url", &ServerGift::image_url), required("price", &ServerGift::price),
        required("is_active", &ServerGift::is_active));
}

constexpr auto json_record_table(std::type_identity<ServerUserGift>) {
    using namespace json_record;
    // message is the only optional entry, so the other six must be present. A fault inside gift is
    // worded by the ServerGift table, under that struct's name.
    return table(Options{.wording = struct_wording(
                             "invalid type: {described}, expected struct ServerUserGift",
                             "invalid length {length}, expected struct ServerUserGift with "
                             "{count} elements"),
                         .array_form = true},
                 required("id", &ServerUserGift::id), required("gift", &ServerUserGift::gift),
                 required("from_pk", &ServerUserGift::from_pk),
                 required("from_name", &ServerUserGift::from_name),
                 optional("message", &ServerUserGift::message),
                 required("is_visible", &ServerUserGift::is_visible),
                 required("sent_at", &ServerUserGift::sent_at));
}

constexpr auto json_record_table(std::type_identity<PaymentResult>) {
    using namespace json_record;
    // item_id may be missing, as a payment need not name an item.
    return table(
        Options{.wording = struct_wording(
                    "invalid type: {described}, expected struct PaymentResult",
                    "invalid length {length}, expected struct PaymentResult with {count} elements"),
                .array_form = true},
        required("id", &PaymentResult::id), required("status", &PaymentResult::status),
        required("amount", &PaymentResult::amount), required("currency", &PaymentResult::currency),
        required("type", &PaymentResult::type), optional("item_id", &PaymentResult::item_id));
}

constexpr auto json_record_table(std::type_identity<StoreListing>) {
    using namespace json_record;
    // Default options are enough because no reader's refusal ever has to be worded for this type.
    // The three entries fix the member names of the catalogue answer.
    return table(Options{}, required("sticker_packs", &StoreListing::sticker_packs),
                 required("gifts", &StoreListing::gifts),
                 required("my_sticker_packs", &StoreListing::my_sticker_packs));
}

}  // namespace lumora
