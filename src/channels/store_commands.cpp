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
#include "channels/rest_command.hpp"
#include "channels/store_records.hpp"
#include "server/rest_call.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using namespace answer_readers;

RequestParts no_parts() {
    return {};
}

RequestParts nothing(const CommandArgs&) {
    return no_parts();
}

RequestParts gift_to_send(const CommandArgs& args) {
    RequestParts parts;
    const std::optional<std::string> message = args.optional_text("message");
    parts.body = json{{"gift_id", args.text("giftId")},
                      {"to_pk", args.text("toPk")},
                      {"message", message ? json(*message) : json(nullptr)}};
    return parts;
}

RequestParts purchase(const CommandArgs& args) {
    RequestParts parts;
    parts.body = json{{"type", args.text("itemType")}, {"item_id", args.text("itemId")}};
    return parts;
}

// The GET listings name the status without the body; sending and buying name both.
constexpr CallTexts listing(std::string_view transport, std::string_view refusal,
                            std::string_view parse) {
    return {transport, refusal, RefusalForm::status, parse, {}};
}

constexpr CallTexts change(std::string_view transport, std::string_view refusal,
                           std::string_view parse = {}) {
    return {transport, refusal, RefusalForm::status_and_body, parse, {}};
}

constexpr CallTexts my_sticker_packs_texts =
    listing("Get my sticker packs failed", "Get my sticker packs error", "Parse my sticker packs");
constexpr CallTexts sticker_packs_texts =
    listing("Get sticker packs failed", "Get sticker packs error", "Parse sticker packs");
constexpr CallTexts gifts_texts = listing("Get gifts failed", "Get gifts error", "Parse gifts");

constexpr RestCommand store_commands[] = {
    {"server_get_my_stickers", "GET", "/api/v1/store/my-packs", nothing, my_sticker_packs_texts,
     body_record<std::vector<ServerStickerPack>>},
    {"server_get_my_gifts", "GET", "/api/v1/store/my-gifts", nothing,
     listing("Get my gifts failed", "Get my gifts error", "Parse my gifts"),
     body_record<std::vector<ServerUserGift>>},
    {"server_send_gift", "POST", "/api/v1/store/gifts/send", gift_to_send,
     change("Send gift failed", "Send gift error"), nullptr},
    {"server_buy", "POST", "/api/v1/buy", purchase,
     change("Buy failed", "Buy error", "Parse payment result"), body_record<PaymentResult>},
};

// One listing of the catalogue; any failure gives the empty list, which the catalogue
// shows in its place.
template <class T>
boost::asio::awaitable<std::vector<T>> listing_or_empty(std::shared_ptr<ServerClient> client,
                                                        std::string_view path,
                                                        const CallTexts& texts) {
    try {
        RequestParts parts = no_parts();
        const HttpResponse response =
            co_await send_rest_call(*client, "GET", path, std::move(parts), texts);
        co_return body_value<std::vector<T>>(response, texts);
    } catch (const Error&) {
        co_return std::vector<T>{};
    }
}

// The three listings run together; none waits for another, and a failure of one leaves
// the others alone.
boost::asio::awaitable<ordered_json> server_get_store(std::shared_ptr<App> app, CommandArgs) {
    const auto client = require_server_client(*app, "Not connected to server");
    using namespace boost::asio::experimental::awaitable_operators;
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
    handlers.add_async("server_get_store", server_get_store);
}

}  // namespace lumora
