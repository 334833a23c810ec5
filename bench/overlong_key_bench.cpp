// A relayed message whose sender key is far longer than a key can be: refused by
// its length before the quadratic base58 decoding, so it costs no more than any
// other envelope that fails its checks.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_app.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/message_cipher.hpp"
#include "messaging/peer_message_handler.hpp"
#include "support/test_keys.hpp"

namespace lumora::bench {
namespace {

// The argument is the length of the sender key's text.
void IncomingOverlongSenderKey(benchmark::State& state) {
    BenchApp app;
    const testing::SecretKey peer = testing::secret_key_from_seed(testing::seed_two);
    IncomingEnvelope incoming{
        .envelope = encrypt_message(peer, app.own_key, testing::bytes_of("привет")),
        .service_ids = {}};
    incoming.envelope.sender_pk = std::string(static_cast<std::size_t>(state.range(0)), '2');
    for (auto _ : state)
        handle_peer_message(app.app(), incoming);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(IncomingOverlongSenderKey)->Arg(80'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumora::bench
