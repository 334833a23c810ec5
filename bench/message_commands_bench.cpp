// The message commands as the page invokes them: a text's send and the reads do
// their storage work (and, for a send, the sealing) on the calling thread; a
// file's send does it on the runtime.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_app.hpp"
#include "storage/database.hpp"

namespace lumora::bench {
namespace {

// A text to an accepted contact while offline: sealing, then the message and
// its outbox row in one transaction.
void SendMessageWhileOffline(benchmark::State& state) {
    BenchApp app;
    const nlohmann::json args = {
        {"recipientPk", app.peer_key},
        {"text", std::string(static_cast<std::size_t>(state.range(0)), 'a')}};
    for (auto _ : state)
        benchmark::DoNotOptimize(app.call("send_message", args));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SendMessageWhileOffline)->Arg(20)->Arg(4000)->Unit(benchmark::kMicrosecond);

// A file of the given size in MiB, as the page sends it (base64 text), while
// offline, until its answer. The command runs on the runtime: `held_ms` is the
// mean time the invocation held the calling thread, the window's loop.
void SendFileWhileOffline(benchmark::State& state) {
    BenchApp app;
    const auto size = static_cast<std::size_t>(state.range(0)) << 20;
    const nlohmann::json args = {{"recipientPk", app.peer_key},
                                 {"fileName", "file.bin"},
                                 {"mimeType", "application/octet-stream"},
                                 {"dataBase64", std::string(size / 3 * 4, 'A')}};
    std::chrono::nanoseconds held{0};
    for (auto _ : state)
        benchmark::DoNotOptimize(app.call_and_wait("send_file", args, held));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["held_ms"] =
        benchmark::Counter(std::chrono::duration<double, std::milli>(held).count() /
                           static_cast<double>(state.iterations()));
}
BENCHMARK(SendFileWhileOffline)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

// The newest page of 50 of a chat holding the given number of messages.
void GetMessagesNewestPage(benchmark::State& state) {
    BenchApp app;
    app.store_history(app.peer_chat, static_cast<int>(state.range(0)), "weather");
    const nlohmann::json args = {{"chatId", app.peer_chat}, {"limit", 50}};
    for (auto _ : state)
        benchmark::DoNotOptimize(app.call("get_messages", args));
}
BENCHMARK(GetMessagesNewestPage)->Arg(1'000)->Arg(50'000)->Unit(benchmark::kMicrosecond);

// An older page, reached by paging back from the middle of a long history.
void GetMessagesOlderPage(benchmark::State& state) {
    BenchApp app;
    app.store_history(app.peer_chat, 50'000, "weather");
    const std::int64_t middle = BenchApp::history_start + 25'000;
    const nlohmann::json args = {{"chatId", app.peer_chat}, {"limit", 50}, {"before", middle}};
    for (auto _ : state)
        benchmark::DoNotOptimize(app.call("get_messages", args));
}
BENCHMARK(GetMessagesOlderPage)->Unit(benchmark::kMicrosecond);

// The chat list with its previews and unread counts.
void GetChats(benchmark::State& state) {
    BenchApp app;
    {
        auto storage = app.storage();
        for (int i = 0; i < state.range(0); ++i)
            storage->get_or_create_group_chat("group-" + std::to_string(i), "Группа");
    }
    app.store_history(app.peer_chat, 1'000, "weather");
    for (auto _ : state)
        benchmark::DoNotOptimize(app.call("get_chats", nlohmann::json::object()));
}
BENCHMARK(GetChats)->Arg(300)->Unit(benchmark::kMicrosecond);

// What the main page asks for first: the contact list and the chat list, with
// as many contacts (each with its direct chat) and twice as many chats (the rest
// groups), every chat with a preview.
void FirstScreenLists(benchmark::State& state) {
    BenchApp app;
    const int contacts = static_cast<int>(state.range(0));
    app.add_contacts(contacts);
    {
        auto storage = app.storage();
        Transaction transaction(storage->database());
        StoredMessage message;
        message.sender_key = app.peer_key;
        message.content = "envelope";
        message.content_type = "text";
        message.status = "read";
        for (int i = 0; i < 2 * contacts; ++i) {
            message.chat_id =
                i < contacts
                    ? storage->get_or_create_direct_chat("contact-" + std::to_string(i))
                    : storage->get_or_create_group_chat("group-" + std::to_string(i), "Группа");
            message.timestamp = BenchApp::history_start + i;
            storage->insert_message(message, "Хорошо, созвонимся завтра вечером", "text");
        }
        transaction.commit();
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(app.call("get_contacts", nlohmann::json::object()));
        benchmark::DoNotOptimize(app.call("get_chats", nlohmann::json::object()));
    }
}
BENCHMARK(FirstScreenLists)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumora::bench
