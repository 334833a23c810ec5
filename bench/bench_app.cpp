#include "bench_app.hpp"

#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/invocation.hpp"
#include "messaging/registration.hpp"
#include "storage/database.hpp"
#include "support/test_keys.hpp"

namespace lumora::bench {
namespace {

testing::TestAppOptions messaging_options() {
    testing::TestAppOptions options;
    register_messaging_commands(options.commands);
    return options;
}

Contact online_contact(std::string public_key, std::string nickname) {
    Contact contact;
    contact.public_key = std::move(public_key);
    contact.nickname = std::move(nickname);
    contact.status = "online";
    return contact;
}

std::int64_t register_user_and_peer(testing::TestApp& app, const std::string& own_key,
                                    const std::string& peer_key) {
    app.register_state(testing::identity_from_seed(testing::seed_one), Profile{"me", own_key});
    auto storage = app.app->app_state().storage.lock();
    storage->upsert_contact(online_contact(peer_key, "bob"));
    return storage->get_or_create_direct_chat(peer_key);
}

}  // namespace

BenchApp::BenchApp()
    : app_(messaging_options()),
      own_key(testing::identity_from_seed(testing::seed_one).public_key_base58()),
      peer_key(testing::identity_from_seed(testing::seed_two).public_key_base58()),
      peer_chat(register_user_and_peer(app_, own_key, peer_key)) {}

nlohmann::ordered_json BenchApp::call(const std::string& command, nlohmann::json args) {
    // Each answer is kept only until the next call, so a long run holds no history.
    std::optional<testing::Answer> answer;
    Reply reply([&answer](bool resolved, nlohmann::ordered_json value) {
        answer = testing::Answer{resolved, std::move(value)};
    });
    app_.app->handle_invocation(Invocation{command, std::move(args), "main", std::move(reply)});
    if (!answer || !answer->resolved) {
        std::cerr << command
                  << (answer ? " was refused: " + answer->value.dump()
                             : std::string(" did not answer at once"))
                  << '\n';
        std::exit(EXIT_FAILURE);
    }
    return std::move(answer->value);
}

void BenchApp::add_contacts(int count) {
    auto storage = this->storage();
    Transaction transaction(storage->database());
    for (int i = 0; i < count; ++i)
        storage->upsert_contact(online_contact("contact-" + std::to_string(i), "Контакт"));
    transaction.commit();
}

void BenchApp::store_history(std::int64_t chat_id, int count, const std::string& word) {
    auto storage = this->storage();
    Transaction transaction(storage->database());
    for (int i = 0; i < count; ++i) {
        StoredMessage message;
        message.chat_id = chat_id;
        message.sender_key = i % 2 == 0 ? own_key : peer_key;
        message.content_type = "text";
        message.timestamp = history_start + i;
        message.status = "read";
        const std::string text = "message " + std::to_string(i) + " about " + word;
        message.content = text;
        storage->insert_message(message, text, text);
    }
    transaction.commit();
}

}  // namespace lumora::bench
