#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumora::devserver {

struct StoreSticker {
    std::string id;
    std::string emoji;
    std::int32_t sort_order = 0;
};

struct StorePack {
    std::string id;
    std::string name;
    std::string description;
    double price = 0;
    bool is_active = true;
    std::vector<StoreSticker> stickers;
};

struct StoreGift {
    std::string id;
    std::string name;
    std::string description;
    double price = 0;
    bool is_active = true;
};

struct SentGift {
    std::string id;
    std::string gift_id;
    std::string from_pk;
    std::string to_pk;
    std::optional<std::string> message;
    std::int64_t sent_at = 0;
};

// Every account starts with this much to spend.
inline constexpr double starting_balance = 100;

// The sticker and gift store: a fixed catalogue, and what each account bought, spent and
// received.
struct StoreCatalogue {
    StoreCatalogue();

    std::vector<StorePack> packs;
    std::vector<StoreGift> gifts;
    std::map<std::string, std::set<std::string>> owned_packs;  // by account key
    std::map<std::string, double> balances;                    // spent ones only
    std::vector<SentGift> sent_gifts;
    std::uint64_t payments = 0;

    const StorePack* find_pack(const std::string& id) const;
    const StoreGift* find_gift(const std::string& id) const;
    double balance_of(const std::string& public_key) const;
    bool owns(const std::string& public_key, const std::string& pack_id) const;
};

// The picture the store serves for every sticker and gift: a 1-by-1 PNG.
std::string store_picture_png();

}  // namespace lumora::devserver
