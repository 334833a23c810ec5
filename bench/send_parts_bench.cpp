// The parts a send or an incoming text is made of, measured alone in the same
// run as the whole (message_commands_bench.cpp, incoming_message_bench.cpp):
// sealing or opening the text, and the one commit that stores the message
// (with its outbox rows for a send; with its seal, the service's ids and the
// unread count for a text received). The whole should cost little more than
// its parts together.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_app.hpp"
#include "messaging/message_cipher.hpp"
#include "server/service_ids.hpp"
#include "storage/database.hpp"
#include "support/test_keys.hpp"

namespace lumora::bench {
namespace {

void SealTextForContact(benchmark::State& state) {
    BenchApp app;
    const testing::SecretKey own = testing::secret_key_from_seed(testing::seed_one);
    const testing::Bytes text(static_cast<std::size_t>(state.range(0)), 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(envelope_to_json_text(encrypt_message(own, app.peer_key, text)));
}
BENCHMARK(SealTextForContact)->Arg(20)->Unit(benchmark::kMicrosecond);

// What an incoming text costs before it is stored: checking the sender's
// signature and opening the envelope.
void OpenTextFromContact(benchmark::State& state) {
    BenchApp app;
    const testing::SecretKey peer = testing::secret_key_from_seed(testing::seed_two);
    const testing::SecretKey own = testing::secret_key_from_seed(testing::seed_one);
    const EncryptedMessage envelope =
        encrypt_message(peer, app.own_key, testing::bytes_of("привет"));
    for (auto _ : state)
        benchmark::DoNotOptimize(decrypt_message(own, envelope));
}
BENCHMARK(OpenTextFromContact)->Unit(benchmark::kMicrosecond);

// A text of the direct chat with the bench's contact, its content an
// envelope-sized row.
StoredMessage direct_text(Storage& storage, const BenchApp& app, const std::string& sender_key,
                          std::int64_t timestamp, const char* status) {
    StoredMessage message;
    message.chat_id = storage.get_or_create_direct_chat(app.peer_key);
    message.sender_key = sender_key;
    message.content = std::string(550, 'e');
    message.content_type = "text";
    message.timestamp = timestamp;
    message.status = status;
    return message;
}

// One message and `range(0)` outbox rows in one commit; with range(1) set the
// rows are claimed for delivery in it too, as an online send does.
void CommitMessageWithOutboxRows(benchmark::State& state) {
    BenchApp app;
    const std::string envelope(550, 'e');
    for (auto _ : state) {
        auto storage = app.storage();
        Transaction transaction(storage->database());
        const StoredMessage message =
            direct_text(*storage, app, app.own_key, BenchApp::history_start, "queued");
        const std::int64_t id = storage->insert_message(message, "Вы: hello", "hello");
        for (int row = 0; row < state.range(0); ++row) {
            const std::int64_t row_id =
                storage->enqueue_outbox("direct", app.peer_key, id, envelope, "text", 0);
            if (state.range(1) != 0)
                storage->mark_outbox_sending(row_id);
        }
        transaction.commit();
    }
}
BENCHMARK(CommitMessageWithOutboxRows)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({99, 1})
    ->Unit(benchmark::kMicrosecond);

// What an incoming text writes, in the one commit it is stored in: the message
// with its seal, the service's ids of it and the raised unread count.
void CommitIncomingText(benchmark::State& state) {
    BenchApp app;
    int received = 0;
    for (auto _ : state) {
        const std::string serial = std::to_string(++received);
        auto storage = app.storage();
        Transaction transaction(storage->database());
        const StoredMessage message = direct_text(*storage, app, app.peer_key,
                                                  BenchApp::history_start + received, "delivered");
        const std::int64_t id = storage->insert_message(message, "привет", "привет " + serial);
        storage->set_message_seal(id, "seal-" + serial);
        remember_received_ids(*storage, message.chat_id, id, "chat-1", "message-" + serial);
        storage->bump_unread(message.chat_id);
        transaction.commit();
    }
}
BENCHMARK(CommitIncomingText)->Unit(benchmark::kMicrosecond);

// A group text to a group of range(0) members besides the user, offline:
// a seal per member, then the message and every member's row in one commit.
void SendGroupMessageWhileOffline(benchmark::State& state) {
    BenchApp app;
    {
        auto storage = app.storage();
        Transaction transaction(storage->database());
        storage->get_or_create_group_chat("group-1", "Группа");
        storage->add_group_member("group-1", app.own_key, "me", true);
        for (int member = 0; member < state.range(0); ++member)
            storage->add_group_member("group-1", app.peer_key_of(member), "member", false);
        transaction.commit();
    }
    const nlohmann::json args = {{"groupId", "group-1"}, {"text", "привет всем"}};
    for (auto _ : state)
        benchmark::DoNotOptimize(app.call("send_group_message", args));
}
BENCHMARK(SendGroupMessageWhileOffline)->Arg(99)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumora::bench
