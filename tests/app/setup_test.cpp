/*
 * Drives setup_app through first and later starts: making or reading the database key, opening or
 * converting the database, restoring the identity, showing the window, then the tray and the
 * outbox worker. The fixture keeps one home folder and one key ring across the starts of a test,
 * so what one start leaves is what the next one finds. A test changes files or key ring entries
 * between starts, and an earlier app must be closed before the next opens the same database.
 */
#include "app/setup.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "app/database_key.hpp"
#include "app/key_store.hpp"
#include "common/base58.hpp"
#include "common/file_system.hpp"
#include "common/log.hpp"
#include "messaging/outbox_worker.hpp"
#include "storage/database.hpp"
#include "support/eventually.hpp"
#include "support/file_text.hpp"
#include "support/log_capture.hpp"
#include "support/session_probe.hpp"
#include "support/test_app.hpp"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using testing::TestApp;

constexpr const char* database_file = ".local/share/app.lumora.messenger/lumoramsg.db";

using testing::read_file;

// Every start of one test shares a home folder and a key ring, as successive
// runs of the program on one desktop do.
class SetupTest : public ::testing::Test {
  protected:
    // The key ring pointer is read at the call, so a test that swaps the key ring must do so
    // before start().
    std::unique_ptr<TestApp> start(SubsystemHooks hooks = {}) {
        return std::make_unique<TestApp>(testing::TestAppOptions{
            .hooks = std::move(hooks), .home = home.path(), .key_ring = key_ring});
    }

    // A first start that leaves the setting `nickname` as given. Its app, and
    // so its database, is closed when it returns: no thread of its own keeps it.
    void first_start_with_nickname(const std::string& nickname) {
        auto t = start();
        setup_app(t->app);
        t->app->app_state().storage.lock()->set_setting("nickname", nickname);
        // The weak pointer shows whether anything still holds the app once the TestApp is gone; if
        // something did, the database would stay open under the next start.
        const std::weak_ptr<App> app = t->app;
        t.reset();
        ASSERT_TRUE(app.expired());
    }

    std::string file(const std::string& relative) const {
        return (home.path() / relative).string();
    }
    // Writes the seed file at Lumora/key.dat under the home folder, the place where setup looks
    // when the key ring has no identity.
    void write_key_dat(const std::string& text) {
        std::filesystem::create_directories(file("Lumora"));
        write_key_file(file("Lumora/key.dat"), text);
    }

    testing::TempDir home;
    std::shared_ptr<MemoryKeyRing> key_ring = std::make_shared<MemoryKeyRing>();
    testing::SessionProbe sessions;
};

TEST_F(SetupTest, FirstStartMakesKeyAndDatabaseAndShowsTheMainWindow) {
    auto t = start();
    setup_app(t->app);
    EXPECT_TRUE(path_exists(file(database_file)));
    // Ends the test if no key was stored, since a database without its key could not be opened
    // again.
    ASSERT_TRUE(key_ring->entry(database_key_service, database_key_user));
    auto& state = t->app->app_state();
    EXPECT_FALSE(state.identity.copy());
    EXPECT_FALSE(state.profile.copy());
    EXPECT_FALSE(state.server_client.copy());
    EXPECT_TRUE(state.auto_reply_log.copy().empty());
    EXPECT_EQ(t->shell->window_calls(),
              (std::vector<std::string>{"show main", "focus main", "hide_on_close main"}));

    // A close request hides the main window; the window and the process stay.
    t->shell->request_close("main");
    EXPECT_EQ(t->shell->window_visible("main"), false);
}

TEST_F(SetupTest, NextStartOpensTheSameDatabaseWithTheStoredKey) {
    first_start_with_nickname("");
    // The capture begins after the first start, so the messages checked below belong to the second
    // one.
    testing::LogCapture capture({log::lib()});
    auto t = start();
    setup_app(t->app);
    EXPECT_EQ(t->app->app_state().storage.lock()->get_setting("nickname"), "");
    // The single store is the first start's new database key; the second start read it and wrote
    // nothing.
    EXPECT_EQ(key_ring->store_count(), 1u);
    EXPECT_TRUE(capture.messages("lumoramsg_lib").empty());
}

TEST_F(SetupTest, NoWindowMainMeansNothingIsShown) {
    // This app is built without the fixture's home and key ring, with an empty window list; setup
    // must still complete.
    auto t = std::make_unique<TestApp>(testing::TestAppOptions{.windows = {}});
    setup_app(t->app);
    EXPECT_TRUE(t->shell->window_calls().empty());
}

TEST_F(SetupTest, RestoresTheIdentityFromTheKeyRingAndStartsItsSession) {
    first_start_with_nickname("alice");
    auto identity = Identity::generate();
    // The seed is stored after the first start and the nickname is already in the database,
    // because setup restores an identity from both together.
    key_ring->store(identity_key_service, identity_key_user, identity.seed_base58());

    auto t = start(sessions.hooks());
    setup_app(t->app);
    auto& state = t->app->app_state();
    EXPECT_EQ(state.identity.copy()->public_key(), identity.public_key());
    // The nickname comes from the database setting and the public key from the seed.
    EXPECT_EQ(state.profile.copy(), (Profile{"alice", identity.public_key_base58()}));
    auto logins = sessions.wait_for_logins(1);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].public_key, identity.public_key_base58());
    EXPECT_EQ(logins[0].client, state.server_client.copy());
}

TEST_F(SetupTest, RestoresFromKeyDatWithATrailingNewlineWithoutWritingTheKeyRing) {
    first_start_with_nickname("bob");
    auto identity = Identity::generate();
    write_key_dat(identity.seed_base58() + "\n");
    // Counted after the first start, which stored the database key, so any rise would come from
    // the restore copying the seed into the key ring.
    const auto stores = key_ring->store_count();

    auto t = start(sessions.hooks());
    setup_app(t->app);
    EXPECT_EQ(t->app->app_state().identity.copy()->public_key(), identity.public_key());
    EXPECT_FALSE(key_ring->entry(identity_key_service, identity_key_user));
    EXPECT_EQ(key_ring->store_count(), stores);
}

TEST_F(SetupTest, NoIdentityWithoutNicknameOrWithASeedOfTheWrongLength) {
    struct Case {
        std::string nickname;
        std::vector<std::uint8_t> seed;
    };
    // The seeds of 31 and 33 bytes lie one byte either side of the 32 that a seed must have.
    const Case cases[] = {
        {"", std::vector<std::uint8_t>(32, 1)},
        {"carol", std::vector<std::uint8_t>(31, 1)},
        {"carol", std::vector<std::uint8_t>(33, 1)},
    };
    for (const auto& c : cases) {
        // Home and key ring carry over between rounds, so from the second round on this start also
        // meets the previous round's seed and has to get through with it.
        first_start_with_nickname(c.nickname);
        // The same seed goes to both places, so falling back from the key ring to the file cannot
        // turn up a usable one.
        key_ring->store(identity_key_service, identity_key_user, base58_encode(c.seed));
        write_key_dat(base58_encode(c.seed));

        // A probe for each round keeps its count of clients apart from the others.
        testing::SessionProbe probe;
        auto t = start(probe.hooks());
        setup_app(t->app);
        EXPECT_FALSE(t->app->app_state().identity.copy()) << c.seed.size();
        EXPECT_FALSE(t->app->app_state().profile.copy()) << c.seed.size();
        EXPECT_EQ(probe.clients_created(), 0u);
        EXPECT_EQ(t->shell->window_calls().front(), "show main");
    }
}

TEST_F(SetupTest, APlaintextDatabaseGetsANewKeyAndIsConverted) {
    std::filesystem::create_directories(file(".local/share/app.lumora.messenger"));
    {
        // The inner scope closes this connection before setup opens and converts the file.
        auto plain =
            Database::open(file(database_file), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 1000);
        plain.execute(
            "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);"
            "INSERT INTO settings VALUES ('nickname', '');");
    }
    auto t = start();
    setup_app(t->app);
    EXPECT_TRUE(key_ring->entry(database_key_service, database_key_user));
    // An unencrypted SQLite file starts with these 15 characters, so their absence shows that the
    // file on disk was converted; the setting read next shows that its rows survived.
    EXPECT_NE(read_file(file(database_file)).substr(0, 15), "SQLite format 3");
    EXPECT_EQ(t->app->app_state().storage.lock()->get_setting("nickname"), "");
}

TEST_F(SetupTest, AMissingKeyBesideAnEncryptedDatabaseStopsStartUpUntouched) {
    first_start_with_nickname("dave");
    // The whole file is kept for comparison, so even a small write by the refused start would
    // show.
    const std::string before = read_file(file(database_file));
    for (const std::optional<std::string>& entry :
         {std::optional<std::string>(), std::optional<std::string>("0a0b")}) {
        // A fresh key ring drops the key of the first start. The rounds then try no entry at all
        // and the entry 0a0b, 4 characters where the other tests store 64.
        key_ring = std::make_shared<MemoryKeyRing>();
        if (entry)
            key_ring->store(database_key_service, database_key_user, *entry);
        auto t = start();
        // StartupAbort is caught ahead of Error to tell the two outcomes apart: it would mean that
        // setup went on to open the database, whereas a missing or malformed key must be refused
        // before that.
        try {
            setup_app(t->app);
            FAIL() << "started without the database key";
        } catch (const StartupAbort&) {
            FAIL() << "the database was opened";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find("nothing was changed"), std::string::npos);
        }
        EXPECT_FALSE(t->app->has_app_state());
        // The entry is compared with what was put there, so setup may neither invent a new key nor
        // replace the bad one; a new key would not open the existing file.
        EXPECT_EQ(key_ring->entry(database_key_service, database_key_user), entry);
        EXPECT_EQ(read_file(file(database_file)), before);
        EXPECT_TRUE(t->shell->window_calls().empty());
    }
}

TEST_F(SetupTest, ADatabaseThatWillNotOpenEndsTheProcessWithItsOwnText) {
    first_start_with_nickname("erin");
    // This key has the right form but is not the one the file was encrypted with. SQLite then
    // reports the same error as for a file of garbage, and setup passes it on as a StartupAbort.
    key_ring->store(database_key_service, database_key_user, std::string(64, '1'));
    auto t = start();
    try {
        setup_app(t->app);
        FAIL() << "opened with the wrong key";
    } catch (const StartupAbort& abort) {
        EXPECT_STREQ(abort.what(), "Cannot open database: file is not a database");
    }
}

TEST_F(SetupTest, BuildsTheTrayThenStartsTheOutboxWorker) {
    std::promise<App*> worker_app;
    SubsystemHooks hooks;
    std::vector<std::string> order;
    // The tray hook is given an app whose state is already registered, so a tray may use it from
    // the start.
    hooks.build_tray = [&](const std::shared_ptr<App>& app) {
        order.push_back("tray");
        EXPECT_TRUE(app->has_app_state());
    };
    hooks.outbox_worker = [&](App& app, std::stop_token) { worker_app.set_value(&app); };
    // The app is declared after the promise and the list its hooks refer to, so it is destroyed
    // before them.
    auto t = start(std::move(hooks));
    setup_app(t->app);
    auto future = worker_app.get_future();
    // The worker runs on another thread; the time limit turns a worker that never starts into a
    // failure, not a hang.
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(future.get(), t->app.get());
    EXPECT_EQ(order, std::vector<std::string>{"tray"});
}

// The worker waits between its passes; closing the app asks it to stop, which
// ends that wait, and joins it. No thread of the worker keeps the app.
TEST_F(SetupTest, ClosingTheAppStopsAndJoinsTheWaitingOutboxWorker) {
    // Atomic because the worker's thread writes it and the test's thread reads it.
    std::atomic<bool> returned{false};
    SubsystemHooks hooks;
    hooks.outbox_worker = [&](App& app, std::stop_token stop) {
        // The real worker runs inside a wrapper, so the flag is set only once it has returned.
        outbox_worker(app, stop);
        returned = true;
    };
    auto t = start(std::move(hooks));
    setup_app(t->app);
    // Copied out first, because t is reset on another thread below and the sleeper is still needed
    // after that.
    const auto sleeper = t->sleeper;
    // Closing begins only when the worker is already in its wait, which is the case under test.
    ASSERT_TRUE(sleeper->wait_for_pending(1));
    const std::weak_ptr<App> app = t->app;

    std::promise<void> closed;
    // Closing blocks until the worker is joined, so it runs on its own thread and the test can
    // limit how long it waits for it.
    std::thread closer([&] {
        t.reset();
        closed.set_value();
    });
    const bool prompt = closed.get_future().wait_for(20s) == std::future_status::ready;
    if (!prompt)
        sleeper->advance(24h);  // a worker deaf to the stop sees it after its tick
    // Joined before the checks, so the flag and the weak pointer are read after closing has
    // finished, and because destroying a joinable thread would end the process.
    closer.join();
    EXPECT_TRUE(prompt) << "closing waited for the worker's tick";
    EXPECT_TRUE(returned);
    EXPECT_TRUE(app.expired());
}

TEST_F(SetupTest, ATrayThatCannotBeBuiltFailsSetup) {
    SubsystemHooks hooks;
    hooks.build_tray = [](const std::shared_ptr<App>&) {
        throw Error("cannot decode the tray icon");
    };
    // The hook's error must come out of setup_app with its text unchanged.
    auto t = start(std::move(hooks));
    try {
        setup_app(t->app);
        FAIL();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "cannot decode the tray icon");
    }
}

}  // namespace
}  // namespace lumora
