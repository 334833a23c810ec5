// Sessions through an outage of the devserver program: paused (SIGSTOP) for longer
// than the client's idle time-out, or killed and started again with its state gone,
// while one or two devices of the account are online. Waits of the clients pass in
// virtual time; the service's pause is real.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/devserver_process.hpp"
#include "support/session_fixture.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;

enum class Outage { paused, restarted };

struct OutageCase {
    const char* name;
    Outage outage;
    std::size_t devices;
};

// A paused service is noticed quickly, and a login to it gives up soon.
void quick_to_notice(ServerClientOptions& client) {
    client.websocket_idle_timeout = milliseconds(600);
    client.timeout = seconds(2);
}

class ServiceOutageTest : public ::testing::TestWithParam<OutageCase> {
  protected:
    std::unique_ptr<testing::SessionUser> device(std::optional<Identity> identity) {
        testing::SessionUser::Options options{
            .nickname = "ann", .adjust_client = quick_to_notice, .identity = std::move(identity)};
        return std::make_unique<testing::SessionUser>(
            testing::ServiceAddress{service_.rest_base(), service_.websocket_url()},
            std::move(options));
    }

    // Lets the device's waits pass one by one until it is connected `count` times.
    static bool comes_back(testing::SessionUser& device, std::size_t count) {
        for (int wait = 0; wait < 20; ++wait) {
            const auto names = device.event_names();
            if (static_cast<std::size_t>(
                    std::count(names.begin(), names.end(), "server-connected")) >= count)
                return true;
            if (!device.app().sleeper->wait_for_pending(1))
                return device.wait_for_event("server-connected", count);
            device.app().sleeper->advance_to_next();
        }
        return false;
    }

    testing::DevServerProcess service_;
};

TEST_P(ServiceOutageTest, EveryDeviceConnectsAgain) {
    const OutageCase& test = GetParam();
    std::vector<std::unique_ptr<testing::SessionUser>> devices;
    // The first device signs in by e-mail: its client holds a token but no identity copy.
    devices.push_back(device(std::nullopt));
    testing::SessionUser& first = *devices[0];
    const auto registered =
        first.app().call("server_email_register", {{"pk", first.public_key()},
                                                   {"email", "ann@example.org"},
                                                   {"username", "ann"},
                                                   {"password", "long enough pass"}});
    ASSERT_TRUE(registered.resolved) << registered.value;
    ASSERT_TRUE(first.wait_for_event("server-connected"));
    // The second logs in with the same key, as start-up does.
    if (test.devices == 2) {
        devices.push_back(device(first.identity()));
        ASSERT_TRUE(devices[1]->app().call("server_connect").resolved);
        ASSERT_TRUE(devices[1]->wait_for_event("server-connected"));
    }

    const bool paused = test.outage == Outage::paused;
    paused ? service_.pause() : service_.kill();
    for (auto& each : devices)
        ASSERT_TRUE(each->wait_for_event("server-disconnected"));
    // A login during the outage fails: by its time-out while the service is paused,
    // at once while it is down.
    for (auto& each : devices) {
        ASSERT_TRUE(each->app().sleeper->wait_for_pending(1));
        each->app().sleeper->advance_to_next();
    }
    for (auto& each : devices)
        ASSERT_TRUE(each->wait_for_event("server-connecting"));
    paused ? service_.resume() : service_.start();

    for (auto& each : devices) {
        ASSERT_TRUE(comes_back(*each, 2));
        EXPECT_EQ(each->status()["connected"], true);
        EXPECT_EQ(each->status()["authenticated"], true);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outages, ServiceOutageTest,
    ::testing::Values(
        OutageCase{.name = "PausedOneDevice", .outage = Outage::paused, .devices = 1},
        OutageCase{.name = "PausedTwoDevices", .outage = Outage::paused, .devices = 2},
        OutageCase{.name = "RestartedOneDevice", .outage = Outage::restarted, .devices = 1},
        OutageCase{.name = "RestartedTwoDevices", .outage = Outage::restarted, .devices = 2}),
    [](const ::testing::TestParamInfo<OutageCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lumora
