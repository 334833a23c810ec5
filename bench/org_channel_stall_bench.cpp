// The longest stall of the window's loop while an organisation channel holding
// the given number of messages opens as the page opens it: its newest page of
// `page` messages through `server_get_org_messages`, answered by the in-process
// service. `idle_stall_ms` is the same loop idling for as long, in the same run.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "devserver/dev_server.hpp"
#include "main_loop_watchdog.hpp"
#include "page_bridge_road.hpp"
#include "program/registrations.hpp"
#include "server/server_client.hpp"
#include "support/http_client.hpp"
#include "support/test_account.hpp"
#include "support/test_app.hpp"

namespace lumora::bench {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

constexpr milliseconds tick{2};

// The user signed in to the service, with an organisation whose first channel
// holds `count` messages of a line each.
struct ChannelOnService {
    explicit ChannelOnService(int count) : app(testing::TestAppOptions{all_command_handlers()}) {
        app.register_state();
        ServerClientOptions options;
        options.rest_base = server.rest_base();
        options.websocket_url = server.websocket_url();
        auto client = std::make_shared<ServerClient>(options);
        client->set_session(user_token, user.public_key);
        *app.app->app_state().server_client.lock() = client;
        const json org = service("POST", "/api/v1/orgs",
                                 {{"name", "Acme"}, {"description", ""}, {"avatar_url", ""}});
        org_id = org.at("id");
        const json teams = service("GET", "/api/v1/orgs/" + org_id + "/teams", nullptr);
        channel_id = teams.at(0).at("channels").at(0).at("id");
        const std::string path = "/api/v1/orgs/" + org_id + "/channels/" + channel_id + "/messages";
        for (int i = 0; i < count; ++i)
            service("POST", path,
                    {{"content", "Сообщение номер " + std::to_string(i) + " о плане на неделю"},
                     {"type", "text"}});
    }

    // The `data` of the service's answer; a refusal ends the run.
    json service(const std::string& method, const std::string& path, const json& body) {
        const testing::HttpResult answer =
            method == "GET" ? testing::get(server.rest_base(), path, user_token)
                            : testing::post_json(server.rest_base(), path, body, user_token);
        if (answer.status != 200) {
            std::cerr << method << ' ' << path << ": " << answer.status << ' ' << answer.body
                      << '\n';
            std::exit(EXIT_FAILURE);
        }
        return answer.json().at("data");
    }

    devserver::DevServer server{testing::test_server_options()};
    testing::TestIdentity user;
    std::string user_token = testing::log_in(server, user);
    testing::TestApp app;
    std::string org_id, channel_id;
};

// Arguments: the channel's messages, the page the page asks for.
void MainLoopStallOrgChannel(benchmark::State& state) {
    ChannelOnService channel(static_cast<int>(state.range(0)));
    MainLoopWatchdog loop(g_main_context_default(), tick);
    PageBridgeRoad road(channel.app.app);
    const json args = {{"orgId", channel.org_id},
                       {"channelId", channel.channel_id},
                       {"limit", state.range(1)},
                       {"offset", 0}};
    std::chrono::microseconds longest{0}, idle_longest{0};
    std::size_t answer_bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto message = road.posted("server_get_org_messages", args);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        loop.restart();
        const std::string answer = road.call(message.get(), loop);
        longest = std::max(longest, loop.longest_stall());
        const auto span =
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        answer_bytes = answer.size();
        idle_longest = std::max(idle_longest, loop.idle_stall(span));
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = in_ms(longest);
    state.counters["idle_stall_ms"] = in_ms(idle_longest);
    state.counters["answer_kB"] = static_cast<double>(answer_bytes) / 1000.0;
}
BENCHMARK(MainLoopStallOrgChannel)
    ->Args({50, 50})
    ->Args({5000, 50})
    ->Args({5000, 5000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace lumora::bench
