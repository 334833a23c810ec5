/*
 * Offers the store's commands in two ways. Those that are a single REST call are rows of a
 * constant table and need no code of their own. The catalogue needs three listings in one answer,
 * so it has its own coroutine, which runs them side by side and joins the results. A single-call
 * command reports its failure to the caller, while a failed listing inside the catalogue becomes
 * an empty list.
 */
#include "channels/store_commands.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/command_handlers.hpp"
#include "channels/answer_readers.hpp"
#include "channels/store_records.hpp"
#include "server/rest_call.hpp"
#include "server/rest_command.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

using nlohmann::ordered_json;
using namespace answer_readers;

// The GET listings name the status without the body; sending and buying name both.
constexpr RestTexts listing(std::string_view transport, std::string_view refusal,
                            std::string_view parse) {
    return {.transport = transport,
            .refusal_form = RefusalForm::status,
            .refusal = refusal,
            .parse = parse};
}

// parse may be left out for a command whose answer is not read, as with sending a gift.
constexpr RestTexts change(std::string_view transport, std::string_view refusal,
                           std::string_view parse = {}) {
    return {.transport = transport,
            .refusal_form = RefusalForm::status_and_body,
            .refusal = refusal,
            .parse = parse};
}

// This and the two below have names because the catalogue coroutines take their texts by reference
// across an await, so the texts must outlive the call. This one also serves the single command for
// the user's packs, which keeps the wording of both alike.
constexpr RestTexts my_sticker_packs_texts =
    listing("Get my sticker packs failed", "Get my sticker packs error", "Parse my sticker packs");
constexpr RestTexts sticker_packs_texts =
    listing("Get sticker packs failed", "Get sticker packs error", "Parse sticker packs");
constexpr RestTexts gifts_texts = listing("Get gifts failed", "Get gifts error", "Parse gifts");

// Only the message is marked as optional text; the two others keep the default kind.
constexpr RestMember gift_to_send[] = {
    {.name = "gift_id", .key = "giftId"},
    {.name = "to_pk", .key = "toPk"},
    {.name = "message", .key = "message", .kind = ArgKind::optional_text},
};
constexpr RestMember purchase[] = {
    {.name = "type", .key = "itemType"},
    {.name = "item_id", .key = "itemId"},
};

// Designated initializers must follow the order in which RestCommand declares its members, so keep
// that order in new rows. A row with an answer names the record type its body is read as, and its
// parse text words a body that does not fit. server_send_gift has neither.
constexpr RestCommand store_commands[] = {
    {.name = "server_get_my_stickers",
     .method = "GET",
     .path = "/api/v1/store/my-packs",
     .texts = my_sticker_packs_texts,
     .answer = body_record<std::vector<ServerStickerPack>>},
    {.name = "server_get_my_gifts",
     .method = "GET",
     .path = "/api/v1/store/my-gifts",
     .texts = listing("Get my gifts failed", "Get my gifts error", "Parse my gifts"),
     .answer = body_record<std::vector<ServerUserGift>>},
    {.name = "server_send_gift",
     .method = "POST",
     .path = "/api/v1/store/gifts/send",
     .body = RestBody::members,
     .members = gift_to_send,
     .texts = change("Send gift failed", "Send gift error")},
    {.name = "server_buy",
     .method = "POST",
     .path = "/api/v1/buy",
     .body = RestBody::members,
     .members = purchase,
     .texts = change("Buy failed", "Buy error", "Parse payment result"),
     .answer = body_record<PaymentResult>},
};

// One listing of the catalogue; any failure gives the empty list, which the catalogue
// shows in its place.
template <class T>
boost::asio::awaitable<std::vector<T>> listing_or_empty(std::shared_ptr<ServerClient> client,
                                                        std::string_view path,
                                                        const RestTexts& texts) {
    // The client is held by value, so it stays alive while the request runs. path and texts are
    // only viewed, and callers must pass constants or something else that lasts until the end.
    try {
        RestCall call;
        call.method = "GET";
        call.url = client->url(path);
        const HttpResponse response = co_await call_service(*client, std::move(call), texts);
        // Reading the body is inside the try as well, so an answer of the wrong shape gives an
        // empty list just like a refused request.
        co_return body_value<std::vector<T>>(response, texts);
    } catch (const Error&) {
        // Only the program's own Error is absorbed; other exceptions, such as running out of
        // memory, pass through.
        co_return std::vector<T>{};
    }
}

// The three listings run together; none waits for another, and a failure of one leaves
// the others alone.
boost::asio::awaitable<ordered_json> server_get_store(std::shared_ptr<App> app, CommandArgs) {
    // Outside any try on purpose: without a server connection the command fails as a whole instead
    // of showing an empty store.
    const auto client = require_server_client(*app, "Not connected to server");
    using namespace boost::asio::experimental::awaitable_operators;
    // The && operator cancels the remaining operands once one throws, so the independence of the
    // listings rests on each of them catching its own Error. The results arrive in operand order;
    // packs and mine have the same type, so swapping those operands would compile and silently
    // exchange the two lists.
    auto [packs, gifts, mine] = co_await (
        listing_or_empty<ServerStickerPack>(client, "/api/v1/store/packs", sticker_packs_texts) &&
        listing_or_empty<ServerGift>(client, "/api/v1/store/gifts", gifts_texts) &&
        listing_or_empty<ServerStickerPack>(client, "/api/v1/store/my-packs",
                                            my_sticker_packs_texts));
    StoreListing listing;
    listing.sticker_packs = std::move(packs);
    listing.gifts = std::move(gifts);
    listing.my_sticker_packs = std::move(mine);
    co_return json_record::write(listing);
}

}  // namespace

void register_store_commands(CommandHandlers& handlers) {
    register_rest_commands(handlers, store_commands);
    // The coroutine function is itself the handler; it takes the arguments to fit the signature
    // but reads none.
    handlers.add_async("server_get_store", server_get_store);
}

}  // namespace lumora
