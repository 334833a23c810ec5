/*
 * Ties local chats and messages to the ids the service gives them, with Storage keeping the pairs.
 * Ids are learnt in passing from posts, received messages and frames, and service_chat_of asks the
 * service only when a chat has none yet. The two remember functions log a storage exception and
 * carry on, while the other two let it reach their caller.
 */
#include "server/service_ids.hpp"

#include "app/app.hpp"
#include "common/error.hpp"
#include "common/log.hpp"
#include "server/server_client.hpp"
#include "storage/storage.hpp"

namespace lumora {

void remember_posted_ids(Storage& storage, const StoredMessage& message, const std::string& peer_pk,
                         const DirectPost& post) noexcept {
    try {
        // A chat without a peer key, such as a group, also compares unequal, so nothing is bound
        // for it.
        if (storage.chat_peer_key(message.chat_id) != peer_pk)
            return;
        storage.set_chat_service_id(message.chat_id, post.chat_id);
        // The post may come back without a message id; the chat's binding is kept all the same.
        if (post.message_id)
            storage.set_message_service_id(message.id, "message", *post.message_id);
    } catch (const std::exception& error) {
        log::storage()->warn("Service ids of message {} not kept: {}", message.id, error.what());
    }
}

void remember_received_ids(Storage& storage, std::int64_t chat_id, std::int64_t message_id,
                           const std::string& service_chat_id,
                           const std::string& service_message_id) noexcept {
    try {
        const auto bound = storage.chat_service_id(chat_id);
        // Leaves before the message id is written too, so a mismatched chat id binds nothing.
        if (bound && *bound != service_chat_id)
            return;
        if (!bound)
            storage.set_chat_service_id(chat_id, service_chat_id);
        storage.set_message_service_id(message_id, "message", service_message_id);
    } catch (const std::exception& error) {
        log::storage()->warn("Service ids of message {} not kept: {}", message_id, error.what());
    }
}

std::optional<std::int64_t> local_chat_of_frame(Storage& storage,
                                                const std::string& service_chat_id,
                                                const std::string& sender_pk,
                                                const std::string& own_pk) {
    if (service_chat_id.empty())
        return std::nullopt;
    if (const auto bound = storage.chat_with_service_id(service_chat_id)) {
        if (sender_pk == own_pk || storage.chat_peer_key(*bound) == sender_pk)
            return bound;
        log::server()->warn("Frame of chat {} dropped: its sender is not in that chat",
                            service_chat_id);
        return std::nullopt;
    }
    // An empty sender or the user's own key points to no peer, so such a frame can match a bound
    // chat but never bind a new one.
    const auto chat = sender_pk.empty() || sender_pk == own_pk
                          ? std::nullopt
                          : storage.find_direct_chat(sender_pk);
    // If the sender's chat is already bound to "a" and the frame says "b", the chat keeps "a" and
    // the frame is dropped.
    if (!chat || storage.chat_service_id(*chat)) {
        log::server()->info("Frame of chat {} dropped: no local chat of it", service_chat_id);
        return std::nullopt;
    }
    storage.set_chat_service_id(*chat, service_chat_id);
    return chat;
}

boost::asio::awaitable<std::string> service_chat_of(std::shared_ptr<App> app,
                                                    std::shared_ptr<ServerClient> client,
                                                    std::int64_t chat_id) {
    std::optional<std::string> bound;
    std::optional<std::string> peer;
    {
        // Both reads share one lock, and the block ends it before the co_await below: held across
        // the wait, it would keep other tasks from the storage.
        auto storage = app->app_state().storage.lock();
        bound = storage->chat_service_id(chat_id);
        if (!bound)
            peer = storage->chat_peer_key(chat_id);
    }
    if (bound)
        co_return *bound;
    if (!peer)
        throw Error("Чат не связан с сервером");
    const std::string service_id = co_await open_direct_chat(*client, *peer);
    // The lock is taken afresh and lasts for this statement only. If opening the chat throws,
    // nothing is bound.
    app->app_state().storage.lock()->set_chat_service_id(chat_id, service_id);
    co_return service_id;
}

}  // namespace lumora
