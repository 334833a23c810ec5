/*
 * Gives benchmarks an app that already has a registered user, an online contact and a direct chat,
 * along with ways to invoke commands and fill the database. Commands go through the app's own
 * dispatcher with a Reply that captures the answer, while the filling methods bypass it and write
 * to the locked storage inside transactions. Stored messages come from one builder, so their
 * sender and time follow from their index alone.
 */
#include "bench_app.hpp"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <iostream>
#include <optional>
#include <random>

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

// The identity comes from the same seed as own_key, so messages stored under that key count as the
// registered user's.
std::int64_t register_user_and_peer(testing::TestApp& app, const std::string& own_key,
                                    const std::string& peer_key) {
    app.register_state(testing::identity_from_seed(testing::seed_one), Profile{"me", own_key});
    auto storage = app.app->app_state().storage.lock();
    storage->upsert_contact(online_contact(peer_key, "bob"));
    return storage->get_or_create_direct_chat(peer_key);
}

}  // namespace

// Members are initialised in the order the class declares them, so app_ and both keys must stay
// declared before peer_chat, whose initialiser uses all three.
BenchApp::BenchApp()
    : app_(messaging_options()),
      own_key(testing::identity_from_seed(testing::seed_one).public_key_base58()),
      peer_key(testing::identity_from_seed(testing::seed_two).public_key_base58()),
      peer_chat(register_user_and_peer(app_, own_key, peer_key)) {}

nlohmann::ordered_json call_answered_at_once(App& app, const std::string& command,
                                             nlohmann::json args) {
    // Each answer is kept only until the next call, so a long run holds no history.
    std::optional<testing::Answer> answer;
    // The callback writes to a local of this call, so an answer is seen only if it comes before
    // handle_invocation returns; otherwise answer stays empty and the run ends below.
    Reply reply([&answer](bool resolved, nlohmann::ordered_json value) {
        answer = testing::Answer{resolved, std::move(value)};
    });
    app.handle_invocation(Invocation{command, std::move(args), "main", std::move(reply)});
    if (!answer || !answer->resolved) {
        std::cerr << command
                  << (answer ? " was refused: " + answer->value.dump()
                             : std::string(" did not answer at once"))
                  << '\n';
        std::exit(EXIT_FAILURE);
    }
    return std::move(answer->value);
}

nlohmann::ordered_json BenchApp::call(const std::string& command, nlohmann::json args) {
    return call_answered_at_once(*app_.app, command, std::move(args));
}

nlohmann::ordered_json BenchApp::call_and_wait(const std::string& command, nlohmann::json args,
                                               std::chrono::nanoseconds& held) {
    std::promise<testing::Answer> answered;
    Reply reply([&answered](bool resolved, nlohmann::ordered_json value) {
        answered.set_value(testing::Answer{resolved, std::move(value)});
    });
    const auto start = std::chrono::steady_clock::now();
    app_.app->handle_invocation(Invocation{command, std::move(args), "main", std::move(reply)});
    // Added to held, not assigned, so a caller can sum many calls; the clock is read before the
    // wait for the answer, which is therefore left out.
    held += std::chrono::steady_clock::now() - start;
    testing::Answer answer = answered.get_future().get();
    if (!answer.resolved) {
        std::cerr << command << " was refused: " << answer.value.dump() << '\n';
        std::exit(EXIT_FAILURE);
    }
    return std::move(answer.value);
}

// The seed is index + 1 in decimal, padded with zeros to 64 characters: index 41 ends in "42", and
// index 0 ends in "1", not an all-zero seed.
std::string BenchApp::peer_key_of(int index) {
    std::string seed(64, '0');
    const std::string digits = std::to_string(index + 1);
    seed.replace(seed.size() - digits.size(), digits.size(), digits);
    return testing::identity_from_seed(seed).public_key_base58();
}

void BenchApp::add_contacts(int count) {
    auto storage = this->storage();
    // Declared after the storage lock, so it is destroyed first and the transaction is over before
    // the lock is released.
    Transaction transaction(storage->database());
    for (int i = 0; i < count; ++i)
        storage->upsert_contact(online_contact("contact-" + std::to_string(i), "Контакт"));
    transaction.commit();
}

void BenchApp::store_history(std::int64_t chat_id, int count, const std::string& word) {
    auto storage = this->storage();
    Transaction transaction(storage->database());
    for (int i = 0; i < count; ++i) {
        const std::string text = "message " + std::to_string(i) + " about " + word;
        storage->insert_message(history_message(chat_id, i), text, text);
    }
    transaction.commit();
}

void BenchApp::store_conversation(std::int64_t chat_id, int count) {
    static constexpr const char* vocabulary[] = {
        "привет",  "как", "дела",  "завтра", "встреча", "в",        "офисе",   "Хорошо",
        "спасибо", "да",  "нет",   "Может",  "быть",    "позвоню",  "вечером", "ok",
        "see",     "you", "later", "отчёт",  "готов",   "Отправил", "файл",    "созвон",
    };
    // The texts depend on the order of the draws: a length, then that many words, then a
    // percentage. An added or moved draw changes every text after it and makes results
    // incomparable with earlier runs.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> pick(0, std::size(vocabulary) - 1);
    std::uniform_int_distribution<int> length(3, 12);
    std::uniform_int_distribution<int> percent(0, 99);
    // A count of 1000 gives 100, so the rare word lands at 50, 150 and on to 950, ten times in
    // all. The lower bound of 1 keeps the modulo below from dividing by zero when count is under
    // 10.
    const int rare_every = std::max(1, count / 10);
    auto storage = this->storage();
    // Commits in batches: 25 000 messages take transactions of 10 000, 10 000 and 5 000, all under
    // the one storage lock taken above.
    for (int start = 0; start < count; start += 10'000) {
        Transaction transaction(storage->database());
        for (int i = start; i < std::min(count, start + 10'000); ++i) {
            std::string text;
            for (int w = 0, n = length(random); w < n; ++w)
                text += std::string(w == 0 ? "" : " ") + vocabulary[pick(random)];
            // Values 0 to 4 of the 100 possible ones pass, which is five texts in a hundred on
            // average.
            if (percent(random) < 5)
                text += " погода";
            if (i % rare_every == rare_every / 2)
                text += " зонтик";
            storage->insert_message(history_message(chat_id, i), text, text);
        }
        transaction.commit();
    }
}

StoredMessage BenchApp::history_message(std::int64_t chat_id, int index) const {
    // What a sealed text of a few words takes as its envelope's JSON text.
    static const std::string envelope = [] {
        // Built once and shared by all messages. Filling stops at envelope_size - 2, or 548
        // characters, and the closing quote and brace bring it to 550. As 37 is odd, the index
        // steps through all 64 letters before it repeats.
        std::string text = R"({"version":1,"ciphertext":")";
        for (int i = 0; static_cast<int>(text.size()) < envelope_size - 2; ++i)
            text.push_back(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 37) % 64]);
        return text + "\"}";
    }();
    StoredMessage message;
    message.chat_id = chat_id;
    // Even places are the user's and odd ones the peer's, so a history starts with the user's own
    // message.
    message.sender_key = index % 2 == 0 ? own_key : peer_key;
    message.content_type = "text";
    message.timestamp = history_start + index;
    message.status = "read";
    message.content = envelope;
    return message;
}

}  // namespace lumora::bench
