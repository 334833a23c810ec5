// The sticker and gift store: the catalogue with the pictures it serves, purchases paid
// from each account's balance, owned packs, and gifts that reach their receiver live.
#include "json_io.hpp"
#include "routes.hpp"

namespace lumora::devserver {
namespace {

using nlohmann::json;

// The address of a picture the store serves, on the host the client reached it by.
std::string picture_url(const HttpRequest& request, const std::string& id) {
    // The Host header carries the port as well, so the address also works on a non-default one.
    const std::string host = request.header("Host").value_or("127.0.0.1");
    return "http://" + host + "/api/v1/store/files/" + id + ".png";
}

// The viewer affects only is_purchased; the rest of the pack is the same for every account.
json pack_json(const HttpRequest& request, const StoreCatalogue& store, const StorePack& pack,
               const std::string& viewer) {
    json stickers = json::array();
    for (const StoreSticker& sticker : pack.stickers) {
        stickers.push_back(json{{"id", sticker.id},
                                {"pack_id", pack.id},
                                {"file_url", picture_url(request, sticker.id)},
                                {"emoji", sticker.emoji},
                                {"sort_order", sticker.sort_order}});
    }
    // The cover is the first sticker in stored order, not the one with the lowest sort_order.
    // front() requires a pack with at least one sticker, which holds for the packs the catalogue
    // is built with.
    return json{{"id", pack.id},
                {"name", pack.name},
                {"description", pack.description},
                {"cover_url", picture_url(request, pack.stickers.front().id)},
                {"price", pack.price},
                {"is_free", pack.price == 0},
                {"is_active", pack.is_active},
                {"stickers", stickers},
                {"is_purchased", store.owns(viewer, pack.id)}};
}

json gift_json(const HttpRequest& request, const StoreGift& gift) {
    return json{{"id", gift.id},
                {"name", gift.name},
                {"description", gift.description},
                {"image_url", picture_url(request, gift.id)},
                {"price", gift.price},
                {"is_active", gift.is_active}};
}

// Inactive packs are listed too, marked by is_active, so the client decides how to show them.
HttpResponse list_packs(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    json list = json::array();
    for (const StorePack& pack : state.store.packs)
        list.push_back(pack_json(request, state.store, pack, account.public_key));
    return json_response(list);
}

HttpResponse my_packs(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    json list = json::array();
    // Walking the catalogue rather than the owned ids gives the same order as list_packs, and each
    // pack once. Ownership alone counts here, not is_active.
    for (const StorePack& pack : state.store.packs) {
        if (state.store.owns(account.public_key, pack.id))
            list.push_back(pack_json(request, state.store, pack, account.public_key));
    }
    return json_response(list);
}

HttpResponse list_gifts(ServiceState& state, const HttpRequest& request, const PathParams&) {
    // Called only for its 401; the gift list is the same for every account.
    state.authenticate(request);
    json list = json::array();
    for (const StoreGift& gift : state.store.gifts)
        list.push_back(gift_json(request, gift));
    return json_response(list);
}

// Scans the gifts sent by everyone and keeps those addressed to the caller, in the order they were
// sent.
HttpResponse my_gifts(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    json list = json::array();
    for (const SentGift& sent : state.store.sent_gifts) {
        if (sent.to_pk != account.public_key)
            continue;
        // The sender is looked up without creating an account, and a missing one yields an empty
        // name.
        const Account* sender = state.find_account(sent.from_pk);
        // Dereferencing find_gift relies on send_gift storing only ids it found in the catalogue,
        // and on gifts staying there. Removing a gift from the catalogue would break the list for
        // those who received it.
        list.push_back(json{{"id", sent.id},
                            {"gift", gift_json(request, *state.store.find_gift(sent.gift_id))},
                            {"from_pk", sent.from_pk},
                            {"from_name", sender ? sender->nickname : std::string()},
                            {"message", sent.message ? json(*sent.message) : json(nullptr)},
                            {"is_visible", true},
                            {"sent_at", utc_text(sent.sent_at)}});
    }
    return json_response(list);
}

// Takes the price from the account's balance; 402 when it does not cover it.
void charge(StoreCatalogue& store, const std::string& public_key, double price) {
    const double balance = store.balance_of(public_key);
    // A price equal to the balance is accepted and leaves zero. From the starting 100, a gift at
    // 80 leaves 20, and a second one is refused with the balance untouched.
    if (price > balance)
        throw ApiError(402, "insufficient balance");
    // The first charge creates the account's entry, which from then on replaces the starting
    // balance. A free item writes an entry too, with the balance unchanged.
    store.balances[public_key] = balance - price;
}

// Runs every check before charging, so a refused gift costs nothing. The receiver must already
// have an account; looking it up does not create one.
HttpResponse send_gift(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    const json body = object_body(request);
    SentGift sent;
    sent.gift_id = required_string(body, "gift_id");
    sent.to_pk = required_string(body, "to_pk");
    sent.message = optional_string(body, "message");
    const StoreGift* gift = state.store.find_gift(sent.gift_id);
    if (gift == nullptr || !gift->is_active)
        throw ApiError(404, "gift not found");
    if (state.find_account(sent.to_pk) == nullptr)
        throw ApiError(404, "receiver not found");
    if (sent.to_pk == account.public_key)
        throw ApiError(400, "a gift goes to someone else");
    // The last step that can refuse the gift for its price, so the id, the frame and the stored
    // record follow only after payment.
    charge(state.store, account.public_key, gift->price);
    sent.id = state.next_id();
    sent.from_pk = account.public_key;
    sent.sent_at = state.clock.now();
    // The frame carries the gift's name and the sender's nickname, so the receiver can show it
    // without asking for the catalogue.
    state.relay.deliver(sent.to_pk, "gift",
                        json{{"id", sent.id},
                             {"gift_id", gift->id},
                             {"gift_name", gift->name},
                             {"from_pk", account.public_key},
                             {"from_name", account.nickname},
                             {"message", sent.message ? json(*sent.message) : json(nullptr)}});
    // The record is moved into the list, so the frame above has to be built from it first.
    state.store.sent_gifts.push_back(std::move(sent));
    return ok_response();
}

// Sells sticker packs only; gifts are paid for in send_gift. A free pack takes the same path with
// an amount of 0, since ownership has to be recorded for it as well.
HttpResponse buy(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    const json body = object_body(request);
    const std::string type = required_string(body, "type");
    const std::string item_id = required_string(body, "item_id");
    if (type != "sticker_pack")
        throw ApiError(400, "unknown item type");
    const StorePack* pack = state.store.find_pack(item_id);
    if (pack == nullptr || !pack->is_active)
        throw ApiError(404, "sticker pack not found");
    // Tested before the charge, so repeating a purchase answers 409 and takes no money a second
    // time.
    if (state.store.owns(account.public_key, pack->id))
        throw ApiError(409, "sticker pack already owned");
    charge(state.store, account.public_key, pack->price);
    // Recorded only once charge has returned, so a 402 leaves the pack unowned. For pack-space, 40
    // of the starting 100 is taken and 60 remains.
    state.store.owned_packs[account.public_key].insert(pack->id);
    // Payments are numbered by the store's own counter, apart from next_id: the first is pay-1.
    return json_response(json{{"id", "pay-" + std::to_string(++state.store.payments)},
                              {"status", "completed"},
                              {"amount", pack->price},
                              {"currency", "RUB"},
                              {"type", type},
                              {"item_id", pack->id}});
}

// The pictures need no session: the page shows them as plain images.
HttpResponse picture(ServiceState& state, const HttpRequest&, const PathParams& params) {
    const std::string& file = params[0];
    // Undoes what picture_url built: st-cat-1.png becomes st-cat-1.
    const std::string id = file.ends_with(".png") ? file.substr(0, file.size() - 4) : "";
    bool known = state.store.find_gift(id) != nullptr;
    // Looks through all packs, active or not, so the stickers of a retired pack keep their
    // pictures. Covers need no case of their own because they use a sticker's id.
    for (const StorePack& pack : state.store.packs) {
        for (const StoreSticker& sticker : pack.stickers)
            known = known || sticker.id == id;
    }
    if (!known)
        throw ApiError(404, "no such picture");
    // The id only decides between this answer and the 404; the image is the same for each known
    // id.
    return HttpResponse{200, store_picture_png(), "image/png"};
}

}  // namespace

// Of these handlers only picture answers without authenticating.
void add_store_routes(Router& router, ServiceState& state) {
    router.add("GET", "/api/v1/store/packs", on_state(state, list_packs));
    router.add("GET", "/api/v1/store/my-packs", on_state(state, my_packs));
    router.add("GET", "/api/v1/store/gifts", on_state(state, list_gifts));
    router.add("GET", "/api/v1/store/my-gifts", on_state(state, my_gifts));
    router.add("POST", "/api/v1/store/gifts/send", on_state(state, send_gift));
    router.add("POST", "/api/v1/buy", on_state(state, buy));
    // This path must stay in step with picture_url, which writes it into the catalogue's answers.
    // The {} part reaches the handler as params[0].
    router.add("GET", "/api/v1/store/files/{}", on_state(state, picture));
}

}  // namespace lumora::devserver
