// Sends against the in-process service, end to end: the program signed in with
// its WebSocket open, the sends invoked through the dispatcher on the calling
// thread (the window's loop), the deliveries running on the runtime and the
// HTTP client's thread as they do in the program.
//
// - OnlineTextSend and OnlineGroupSend time what the send holds the window's
//   loop: the seals, the one commit and the start of the deliveries. With
//   range(1) set each send waits, untimed, until every copy was accepted; unset,
//   the sends follow each other while the earlier deliveries still settle, as a
//   user typing fast makes them.
// - SustainedTextsToOnePeer sends range(1) texts to one contact at range(0) a
//   second, paced on the calling thread, and counts what the contact's program
//   stored: delivered, lost, out of order, and the rates achieved.
// - PostRoundTrip is one post of a text, awaited alone: what the lane of one
//   recipient repeats for each row.
// - BacklogAfterReconnect writes range(0) texts while the connection is down
//   and counts how fast the outbox worker's passes take them to the contact
//   once it is back.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "bench_app.hpp"
#include "messaging/outbox_worker.hpp"
#include "online_client.hpp"
#include "server/direct_delivery.hpp"
#include "server/server_client.hpp"
#include "storage/storage.hpp"
#include "support/run_coroutine.hpp"

namespace lumora::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long a measurement waits for deliveries; beyond it what did not come counts as lost.
constexpr auto settle_limit = 60s;

bool outbox_settled(OnlineClient& client) {
    auto storage = client.storage();
    return storage->list_outbox("sending", 1).empty() && storage->list_outbox("queued", 1).empty();
}

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Two users who are each other's contacts, each with the program signed in.
struct TwoContacts {
    TwoContacts() {
        alice.add_contact(bob.key(), "Bob");
        bob.add_contact(alice.key(), "Alice");
    }
    bool connected() { return alice.wait_connected(30s) && bob.wait_connected(30s); }

    devserver::DevServer service{measuring_service_options()};
    OnlineClient alice{service, "alice"};
    OnlineClient bob{service, "bob"};
};

// The two users once both are connected; null, with the benchmark skipped, when
// they do not connect.
std::unique_ptr<TwoContacts> connected_contacts(benchmark::State& state) {
    auto users = std::make_unique<TwoContacts>();
    if (users->connected())
        return users;
    state.SkipWithError("not connected to the service");
    return nullptr;
}

// The two users connected, once Alice's first text to Bob has opened the
// service's chat with him, as in a conversation under way; null, with the
// benchmark skipped, when they do not connect or the text does not arrive.
std::unique_ptr<TwoContacts> contacts_in_conversation(benchmark::State& state) {
    auto users = connected_contacts(state);
    if (!users)
        return nullptr;
    users->alice.call("send_message", {{"recipientPk", users->bob.key()}, {"text", "привет"}});
    if (wait_until([&] { return users->bob.storage()->total_unread() == 1; }, settle_limit))
        return users;
    state.SkipWithError("the first text did not arrive");
    return nullptr;
}

// What the timed sends held the calling thread, at the most, and how long
// their deliveries took to settle after each, in all.
struct HeldSends {
    Clock::duration slowest{};
    Clock::duration settling{};
};

// One untimed send of `command` first (it opens what later sends find ready),
// left to settle; then a timed send each iteration, its time what it held the
// calling thread, and with range(1) set an untimed wait after each until the
// outbox settled. Counts as "unsettled" an outbox left unsettled at the end.
HeldSends time_held_sends(benchmark::State& state, OnlineClient& sender, const std::string& command,
                          const nlohmann::json& args) {
    const bool settle_each = state.range(1) != 0;
    sender.call(command, args);
    wait_until([&] { return outbox_settled(sender); }, settle_limit);
    HeldSends sends;
    for (auto _ : state) {
        const auto start = Clock::now();
        sender.call(command, args);
        const auto sent = Clock::now();
        sends.slowest = std::max(sends.slowest, sent - start);
        state.SetIterationTime(std::chrono::duration<double>(sent - start).count());
        if (settle_each) {
            wait_until([&] { return outbox_settled(sender); }, settle_limit);
            sends.settling += Clock::now() - sent;
        }
    }
    state.counters["unsettled"] =
        wait_until([&] { return outbox_settled(sender); }, settle_limit) ? 0 : 1;
    return sends;
}

void OnlineTextSend(benchmark::State& state) {
    const auto users = connected_contacts(state);
    if (!users)
        return;
    const nlohmann::json args{{"recipientPk", users->bob.key()},
                              {"text", std::string(static_cast<std::size_t>(state.range(0)), 'a')}};
    // The first send opens the service's chat with the peer; later ones find it cached.
    const HeldSends sends = time_held_sends(state, users->alice, "send_message", args);
    // From the send's answer until the service's acceptance is written down.
    state.counters["settle_ms"] =
        milliseconds(sends.settling) /
        static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(OnlineTextSend)
    ->Args({20, 1})
    ->Args({20, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One post of an envelope-sized text into the service's chat with the peer, as a
// lane makes it, awaited on a context of its own: the round trip the lane of one
// recipient repeats for each text.
void PostRoundTrip(benchmark::State& state) {
    const auto users = connected_contacts(state);
    if (!users)
        return;
    auto& [service, alice, bob] = *users;
    const auto client = alice.app()->app_state().server_client.copy();
    const std::string content(550, 'e');
    testing::run_coroutine(send_direct_message(*client, bob.key(), content, "text"));
    for (auto _ : state)
        testing::run_coroutine(send_direct_message(*client, bob.key(), content, "text"));
}
BENCHMARK(PostRoundTrip)->Unit(benchmark::kMicrosecond);

// A group of range(0) members, the user one of them: each send seals a copy for
// every other member and hands each to a delivery.
void OnlineGroupSend(benchmark::State& state) {
    devserver::DevServer service(measuring_service_options());
    OnlineClient alice(service, "alice");
    std::vector<std::string> members;
    for (int i = 0; i + 1 < state.range(0); ++i)
        members.push_back(BenchApp::peer_key_of(i));
    if (!alice.wait_connected(30s)) {
        state.SkipWithError("not connected to the service");
        return;
    }
    const std::string group_id =
        alice.call("create_group", {{"name", "Команда"}, {"memberPks", members}})
            .get<std::string>();
    const nlohmann::json args{{"groupId", group_id}, {"text", "Встреча в 15:00 в большом зале"}};
    state.counters["slowest_ms"] =
        milliseconds(time_held_sends(state, alice, "send_group_message", args).slowest);
}
BENCHMARK(OnlineGroupSend)
    ->Args({100, 1})
    ->Args({100, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The numbers of the texts "#<n>" in the order the receiver stored them.
std::vector<int> received_order(OnlineClient& receiver, const std::string& sender) {
    std::vector<int> numbers;
    auto storage = receiver.storage();
    for (const StoredMessage& message :
         storage->list_messages(storage->get_or_create_direct_chat(sender), -1)) {
        if (message.sender_key == sender && message.plaintext &&
            message.plaintext->starts_with("#"))
            numbers.push_back(std::stoi(message.plaintext->substr(1)));
    }
    return numbers;
}

void SustainedTextsToOnePeer(benchmark::State& state) {
    const auto rate = static_cast<double>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const auto users = contacts_in_conversation(state);
    if (!users)
        return;
    auto& [service, alice, bob] = *users;
    const std::uint32_t before = bob.storage()->total_unread();

    for (auto _ : state) {
        const auto start = Clock::now();
        Clock::duration slowest_send{};
        std::int64_t last_id = 0;
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(static_cast<double>(i) / rate)));
            const auto send_start = Clock::now();
            last_id = alice
                          .call("send_message",
                                {{"recipientPk", bob.key()}, {"text", "#" + std::to_string(i)}})
                          .get<std::int64_t>();
            slowest_send = std::max(slowest_send, Clock::now() - send_start);
        }
        const auto sends_end = Clock::now();
        // Arrivals until all came, or nothing more came for a while.
        // A lane posts in order, so the last text accepted means all were.
        std::optional<Clock::time_point> all_accepted;
        std::uint32_t arrived = 0;
        auto last_arrival = sends_end;
        while (arrived < static_cast<std::uint32_t>(count) && Clock::now() - last_arrival < 10s) {
            const std::uint32_t now_arrived = bob.storage()->total_unread() - before;
            if (now_arrived != arrived) {
                arrived = now_arrived;
                last_arrival = Clock::now();
            }
            if (!all_accepted && alice.storage()->get_message(last_id)->status == "sent")
                all_accepted = Clock::now();
            std::this_thread::sleep_for(2ms);
        }
        state.SetIterationTime(std::chrono::duration<double>(last_arrival - start).count());

        const std::vector<int> order = received_order(bob, alice.key());
        int out_of_order = 0;
        for (std::size_t k = 1; k < order.size(); ++k)
            out_of_order += order[k] <= order[k - 1] ? 1 : 0;
        const auto delivered = static_cast<double>(order.size());
        state.counters["sent"] = count;
        state.counters["delivered"] = delivered;
        state.counters["lost"] = count - delivered;
        state.counters["out_of_order"] = out_of_order;
        state.counters["send_rate"] =
            count / std::chrono::duration<double>(sends_end - start).count();
        state.counters["delivered_rate"] =
            delivered / std::chrono::duration<double>(last_arrival - start).count();
        state.counters["slowest_send_ms"] = milliseconds(slowest_send);
        state.counters["accepted_rate"] =
            all_accepted ? count / std::chrono::duration<double>(*all_accepted - start).count() : 0;
        auto storage = alice.storage();
        state.counters["outbox_waiting"] =
            static_cast<double>(storage->list_outbox("queued", count).size() +
                                storage->list_outbox("sending", count).size());
    }
}
BENCHMARK(SustainedTextsToOnePeer)
    ->Args({1000, 200})
    ->Args({1000, 5000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BacklogAfterReconnect(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto users = contacts_in_conversation(state);
    if (!users)
        return;
    auto& [service, alice, bob] = *users;
    // Down: the texts wait in the outbox while the connection pauses before it tries again.
    service.close_websockets(alice.key());
    if (!wait_until([&] { return !alice.connected(); }, settle_limit) ||
        !alice.clock().wait_for_pending(1)) {
        state.SkipWithError("the connection did not go down");
        return;
    }
    for (int i = 0; i < count; ++i)
        alice.call("send_message", {{"recipientPk", bob.key()}, {"text", "#" + std::to_string(i)}});
    for (auto _ : state) {
        alice.clock().advance(10s);
        alice.wait_connected(30s);
        const auto start = Clock::now();
        std::stop_source stop;
        // The worker's passes of one tick of its clock, as its thread runs them.
        run_outbox_passes(alice.app(), stop.get_token(), 2s);
        wait_until(
            [&] { return bob.storage()->total_unread() == static_cast<std::uint32_t>(count + 1); },
            settle_limit);
        const auto elapsed = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        const auto delivered = static_cast<double>(bob.storage()->total_unread() - 1);
        state.counters["delivered"] = delivered;
        state.counters["delivered_rate"] =
            delivered / std::chrono::duration<double>(elapsed).count();
        state.counters["left_queued"] =
            static_cast<double>(alice.storage()->list_outbox("queued", count).size());
    }
}
BENCHMARK(BacklogAfterReconnect)
    ->Arg(100)
    ->Arg(2000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumora::bench
