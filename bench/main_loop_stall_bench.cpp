// The longest stall of the window's loop (the main thread) while the program
// works: a watchdog ticking every 2 ms on the loop gives how long the loop could
// not turn (`stall_ms`), beside the same loop idling for as long
// (`idle_stall_ms`, the reference of the same run). Events reach the loop as the
// desktop's shell delivers them; commands go the page bridge's road.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "bench_app.hpp"
#include "main_loop_watchdog.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/message_cipher.hpp"
#include "messaging/peer_message_handler.hpp"
#include "page_bridge_road.hpp"
#include "support/test_keys.hpp"

namespace lumora::bench {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds tick{2};

// Posts each event the App emits to the loop, as the desktop's shell does;
// `page` runs after each, as the page's handler of it.
void deliver_events_on_loop(
    BenchApp& app, std::function<void()> page = [] {}) {
    app.shell().deliver_events_through([page = std::move(page)](std::function<void()> event) {
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>([event = std::move(event), page] {
                event();
                page();
            }),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    });
}

std::size_t event_count(BenchApp& app) {
    return app.shell().events().size();
}

// A file of the given size in MiB sent from the page as base64 text, while
// offline: the bridge reads the 1.33-times-larger message, the send runs on the
// runtime, its answer and its "message-sent" event come back to the loop. With
// the second argument 1 the chat is open in the page, which on that event loads
// the chat's newest page (the file among it) and the chat list again.
void MainLoopStallSendFile(benchmark::State& state) {
    BenchApp app;
    MainLoopWatchdog loop(g_main_context_default(), tick);
    PageBridgeRoad road(app.app());
    const bool chat_open = state.range(1) == 1;
    const auto get_messages =
        road.posted("get_messages", {{"chatId", app.peer_chat}, {"limit", 50}});
    const auto get_chats = road.posted("get_chats", nlohmann::json::object());
    std::size_t reloads = 0;
    deliver_events_on_loop(app, [&] {
        if (!chat_open)
            return;
        road.post(get_messages.get(), [&reloads](std::string) { ++reloads; });
        road.post(get_chats.get(), [&reloads](std::string) { ++reloads; });
    });
    const auto size = static_cast<std::size_t>(state.range(0)) << 20;
    const nlohmann::json args = {{"recipientPk", app.peer_key},
                                 {"fileName", "file.bin"},
                                 {"mimeType", "application/octet-stream"},
                                 {"dataBase64", std::string(size / 3 * 4, 'A')}};
    std::chrono::microseconds longest{0}, idle_longest{0};
    for (auto _ : state) {
        state.PauseTiming();
        const auto message = road.posted("send_file", args);
        const std::size_t events_before = event_count(app);
        const std::size_t reloads_expected = reloads + (chat_open ? 2 : 0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        loop.restart();
        road.call(message.get(), loop);
        loop.run_until(
            [&] { return event_count(app) > events_before && reloads >= reloads_expected; });
        longest = std::max(longest, loop.longest_stall());
        const auto span =
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        idle_longest = std::max(idle_longest, loop.idle_stall(span));
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = in_ms(longest);
    state.counters["idle_stall_ms"] = in_ms(idle_longest);
}
BENCHMARK(MainLoopStallSendFile)
    ->Args({1, 0})
    ->Args({20, 0})
    ->Args({1, 1})
    ->Args({20, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The given number of texts arriving at once from an accepted contact, handled
// one after another off the loop as the connection's reader hands them over
// (opened, stored, announced), until every "new-message" event reached the loop.
// With the second argument 1 the page reloads the chat list on each event, as
// its event wiring does: a synchronous command, which waits on the loop for
// storage whenever an arrival holds it.
void MainLoopStallArrivals(benchmark::State& state) {
    BenchApp app;
    MainLoopWatchdog loop(g_main_context_default(), tick);
    PageBridgeRoad road(app.app());
    const auto get_chats = road.posted("get_chats", nlohmann::json::object());
    const bool page_reloads = state.range(1) == 1;
    std::size_t reloads = 0;
    deliver_events_on_loop(app, [&] {
        if (page_reloads)
            road.post(get_chats.get(), [&reloads](std::string) { ++reloads; });
    });
    const testing::SecretKey peer = testing::secret_key_from_seed(testing::seed_two);
    const auto count = static_cast<int>(state.range(0));
    int sent = 0;
    std::chrono::microseconds longest{0}, idle_longest{0};
    for (auto _ : state) {
        state.PauseTiming();
        // Sealing is the peer's work; each envelope is new, or it would be a redelivery.
        auto frames = std::make_shared<std::vector<IncomingEnvelope>>();
        for (int i = 0; i < count; ++i) {
            ++sent;
            frames->push_back(IncomingEnvelope{
                .envelope = encrypt_message(peer, app.own_key,
                                            testing::bytes_of("привет " + std::to_string(sent))),
                .service_ids = ServiceIds{.chat_id = "chat-1",
                                          .message_id = "message-" + std::to_string(sent)}});
        }
        const std::size_t expected = event_count(app) + frames->size();
        const std::size_t reloads_expected = reloads + (page_reloads ? frames->size() : 0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        loop.restart();
        std::jthread reader([shared = app.app(), frames] {
            for (const auto& frame : *frames)
                handle_peer_message(shared, frame);
        });
        loop.run_until([&] { return event_count(app) >= expected && reloads >= reloads_expected; });
        longest = std::max(longest, loop.longest_stall());
        const auto span =
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        reader.join();
        idle_longest = std::max(idle_longest, loop.idle_stall(span));
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = in_ms(longest);
    state.counters["idle_stall_ms"] = in_ms(idle_longest);
}
BENCHMARK(MainLoopStallArrivals)
    ->Args({1, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace lumora::bench
