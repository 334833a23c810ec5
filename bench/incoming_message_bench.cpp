// A text arriving from an accepted contact: opening the envelope, storing the
// message with the service's ids of it, counting it unread and telling the page
// and the desktop.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_app.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/message_cipher.hpp"
#include "messaging/peer_message_handler.hpp"
#include "support/test_keys.hpp"

namespace lumora::bench {
namespace {

// The argument is how many other contacts the user has.
void IncomingDirectText(benchmark::State& state) {
    BenchApp app;
    app.add_contacts(static_cast<int>(state.range(0)));
    const testing::SecretKey peer = testing::secret_key_from_seed(testing::seed_two);
    int sent = 0;
    for (auto _ : state) {
        // A repeated envelope is dropped as a duplicate, so each one is new;
        // sealing it is the peer's work and stays outside the measurement.
        state.PauseTiming();
        const EncryptedMessage envelope = encrypt_message(
            peer, app.own_key, testing::bytes_of("привет " + std::to_string(++sent)));
        // As the service relays it: with its names of the chat and the message.
        const IncomingEnvelope incoming{
            .envelope = envelope,
            .service_ids =
                ServiceIds{.chat_id = "chat-1", .message_id = "message-" + std::to_string(sent)}};
        state.ResumeTiming();
        handle_peer_message(app.app(), incoming);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(IncomingDirectText)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumora::bench
