/*
 * Checks when starting a server session creates a client and spawns a login. The session probe
 * supplies the hooks and records clients and logins, while the app state shows which client was
 * kept. State has to be registered before start_server_session is called.
 */
#include "app/server_session.hpp"

#include <gtest/gtest.h>

#include "support/session_probe.hpp"
#include "support/test_app.hpp"

namespace lumora {
namespace {

TEST(ServerSession, WithoutIdentityNothingStarts) {
    testing::SessionProbe sessions;
    testing::TestApp t({.hooks = sessions.hooks()});
    t.register_state();
    start_server_session(t.app);
    EXPECT_EQ(sessions.clients_created(), 0u);
    EXPECT_FALSE(t.app->app_state().server_client.copy());
    // The runtime is stopped before the logins are counted, so a task spawned on it by mistake is
    // not overlooked as merely late.
    t.app->runtime().stop();
    EXPECT_TRUE(sessions.wait_for_logins(0).empty());
}

TEST(ServerSession, EachStartSpawnsALoginTaskOnTheOneClient) {
    testing::SessionProbe sessions;
    testing::TestApp t({.hooks = sessions.hooks()});
    auto identity = Identity::generate();
    t.register_state(identity, Profile{"alice", identity.public_key_base58()});
    start_server_session(t.app);
    start_server_session(t.app);
    auto logins = sessions.wait_for_logins(2);
    ASSERT_EQ(logins.size(), 2u);
    // Two starts give two logins but one client: the second start reuses the one held in the app
    // state.
    EXPECT_EQ(sessions.clients_created(), 1u);
    const auto client = t.app->app_state().server_client.copy();
    ASSERT_TRUE(client);
    for (const auto& login : logins) {
        EXPECT_EQ(login.client, client);
        EXPECT_EQ(login.public_key, identity.public_key_base58());
    }
}

TEST(ServerSession, DoesNothingWhileTheServerSubsystemSuppliesNoHooks) {
    testing::TestApp t;
    auto identity = Identity::generate();
    t.register_state(identity, Profile{"alice", identity.public_key_base58()});
    // The identity and profile are present here, so the lack of hooks is what keeps the client
    // from being made.
    start_server_session(t.app);
    EXPECT_FALSE(t.app->app_state().server_client.copy());
}

}  // namespace
}  // namespace lumora
