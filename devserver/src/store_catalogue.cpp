/*
 * Fills the store's fixed list of packs and gifts and answers questions about it and about each
 * account's purse. Lookups scan the short lists and return null for an unknown id. Balances and
 * ownership are read without creating entries: an account absent from the maps has the starting
 * balance and owns nothing.
 */
#include "store_catalogue.hpp"

#include <algorithm>

namespace lumora::devserver {

// The first sticker listed in a pack also serves as its cover, whatever its sort_order: pack-space
// shows st-space-2. Each pack therefore needs at least one sticker. An inactive pack stays listed
// but cannot be bought.
StoreCatalogue::StoreCatalogue() {
    packs.push_back(StorePack{"pack-cats",
                              "Коты",
                              "Котики на каждый день",
                              0,
                              true,
                              {{"st-cat-1", "😺", 1}, {"st-cat-2", "😹", 2}}});
    packs.push_back(StorePack{"pack-space",
                              "Космос",
                              "Ракеты и звёзды",
                              40,
                              true,
                              {{"st-space-2", "⭐", 2}, {"st-space-1", "🚀", 1}}});
    packs.push_back(StorePack{
        "pack-retired", "Архив", "Больше не продаётся", 10, false, {{"st-old-1", "📦", 1}}});
    gifts.push_back(StoreGift{"gift-rose", "Роза", "Живая роза", 15, true});
    gifts.push_back(StoreGift{"gift-cake", "Торт", "Праздничный торт", 80, true});
}

// The pointer leads into the vector, so it holds only while no pack is added or removed.
const StorePack* StoreCatalogue::find_pack(const std::string& id) const {
    const auto it = std::find_if(packs.begin(), packs.end(),
                                 [&](const StorePack& pack) { return pack.id == id; });
    return it == packs.end() ? nullptr : &*it;
}

const StoreGift* StoreCatalogue::find_gift(const std::string& id) const {
    const auto it = std::find_if(gifts.begin(), gifts.end(),
                                 [&](const StoreGift& gift) { return gift.id == id; });
    return it == gifts.end() ? nullptr : &*it;
}

double StoreCatalogue::balance_of(const std::string& public_key) const {
    const auto it = balances.find(public_key);
    return it == balances.end() ? starting_balance : it->second;
}

bool StoreCatalogue::owns(const std::string& public_key, const std::string& pack_id) const {
    const auto it = owned_packs.find(public_key);
    return it != owned_packs.end() && it->second.contains(pack_id);
}

std::string store_picture_png() {
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
        0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The size is passed explicitly because the picture contains zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

}  // namespace lumora::devserver
