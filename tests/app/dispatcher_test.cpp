/*
 * Follows an invocation from the page to its answer: the command table decides which names exist
 * and of which kind, CommandHandlers binds functions to those names, dispatch_command runs them
 * and the Reply delivers one answer. Sync handlers finish on the calling thread before dispatch
 * returns, while async ones are coroutines on the app's runtime and may answer in another order.
 * Handlers are added before the TestApp is built, and register_state() has to run before
 * invocations are served. AnswerProbe keeps the answers by the index of the invocation.
 */
#include "app/dispatcher.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "app/command_table.hpp"
#include "support/test_app.hpp"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using testing::AnswerProbe;
using testing::TestApp;

TEST(CommandTable, HoldsEachCommandOnceWithItsKind) {
    std::set<std::string_view> names;
    std::size_t sync = 0;
    for (const auto& spec : command_table()) {
        EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
        if (spec.kind == CommandKind::sync)
            ++sync;
    }
    // The totals are pinned, so adding or removing a command means changing them here too; 165
    // names with 54 sync leave 111 async.
    EXPECT_EQ(names.size(), 165u);
    EXPECT_EQ(sync, 54u);
    for (const char* name : {"get_identity", "send_message", "server_disconnect", "cancel_outbox",
                             "get_blocked_contacts", "get_pinnable_messages", "get_stored_identity",
                             "resume_stored_identity"}) {
        // Stops the test before the next line would read through a null pointer.
        ASSERT_NE(find_command(name), nullptr) << name;
        EXPECT_EQ(find_command(name)->kind, CommandKind::sync) << name;
    }
    for (const char* name :
         {"open_chat_window", "server_connect", "server_upload_org_file", "media_create_offer"}) {
        ASSERT_NE(find_command(name), nullptr) << name;
        EXPECT_EQ(find_command(name)->kind, CommandKind::async) << name;
    }
}

TEST(Dispatcher, RefusesEveryNameOutsideTheTableWithTheNameAsInvoked) {
    TestApp t;
    t.register_state();
    // Near misses of a real name: one letter more, one less, another case, a trailing space. They
    // show that names are compared whole and with their case.
    for (const char* name : {"get_identityy", "Get_identity", "", "get_identit", "GET_IDENTITY",
                             "get_identity ", "plugin:window|close"}) {
        AnswerProbe probe;
        auto invocation = probe.invocation(name);
        // False means the name is not in the table and the invocation was left unanswered, so the
        // caller still has to answer it.
        EXPECT_FALSE(dispatch_command(t.app, invocation)) << name;
        EXPECT_FALSE(invocation.reply.answered()) << name;

        auto answer = t.call(name);
        EXPECT_FALSE(answer.resolved);
        EXPECT_EQ(answer.value, ordered_json(std::string("Command ") + name + " not found"));
    }
}

TEST(Dispatcher, TableCommandsWithoutHandlerAnswerNotFound) {
    TestApp t;
    t.register_state();
    for (const auto& spec : command_table()) {
        AnswerProbe probe;
        auto invocation = probe.invocation(std::string(spec.name));
        // True although no handler is bound: the name is in the table, so the dispatcher takes the
        // invocation and gives the answer itself, in the same words as for an unknown name.
        EXPECT_TRUE(dispatch_command(t.app, invocation)) << spec.name;
        // The argument is the index of the invocation in the probe, not a time.
        auto answer = probe.wait(0);
        ASSERT_TRUE(answer) << spec.name;
        EXPECT_FALSE(answer->resolved);
        EXPECT_EQ(answer->value, ordered_json("Command " + std::string(spec.name) + " not found"));
    }
}

TEST(Dispatcher, SyncHandlerRunsOnTheCallingThreadBeforeDispatchReturns) {
    CommandHandlers handlers;
    std::thread::id ran_on;
    handlers.add_sync("get_contacts", [&](const std::shared_ptr<App>&, const CommandArgs&) {
        // Written without a lock, as the handler is expected to run on this very thread and to be
        // done when dispatch returns.
        ran_on = std::this_thread::get_id();
        return ordered_json::array({"alice"});
    });
    TestApp t({.commands = std::move(handlers)});
    t.register_state();
    AnswerProbe probe;
    auto invocation = probe.invocation("get_contacts");
    ASSERT_TRUE(dispatch_command(t.app, invocation));
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    // Read without waiting: a sync command must have its answer by now.
    ASSERT_EQ(probe.answers(0).size(), 1u);
    EXPECT_TRUE(probe.answers(0)[0].resolved);
    EXPECT_EQ(probe.answers(0)[0].value, ordered_json::array({"alice"}));
}

// The arguments are taken by value, so the coroutine keeps its own copy; a reference could outlive
// what it refers to once the coroutine runs later.
boost::asio::awaitable<ordered_json> read_limit_async(std::shared_ptr<App>, CommandArgs args) {
    co_return ordered_json(args.u32("limit"));
}

// Every path of a handler, sync and async: exactly one answer, with its text.
TEST(Dispatcher, AnswersEveryInvocationExactlyOnceOnEveryPath) {
    CommandHandlers handlers;
    handlers.add_sync("get_outbox", [](const std::shared_ptr<App>&, const CommandArgs& args) {
        return ordered_json(args.u32("limit"));
    });
    handlers.add_sync("mark_read",
                      [](const std::shared_ptr<App>&, const CommandArgs&) -> ordered_json {
                          throw Error("Chat not found");
                      });
    handlers.add_sync("delete_chat",
                      [](const std::shared_ptr<App>&, const CommandArgs&) -> ordered_json {
                          // Not an Error but another standard exception; its text has to reach the
                          // page in the same way.
                          throw std::runtime_error("database is locked");
                      });
    handlers.add_async("server_status", read_limit_async);
    handlers.add_async(
        "server_get_orgs",
        [](std::shared_ptr<App>, CommandArgs) -> boost::asio::awaitable<ordered_json> {
            // The co_return below is never reached, but it makes this lambda a coroutine. The
            // exception is then raised while the coroutine runs and not by the call that creates
            // it.
            throw Error("Not connected to server");
            co_return ordered_json();
        });
    TestApp t({.commands = std::move(handlers)});
    t.register_state();

    struct Case {
        const char* command;
        nlohmann::json args;
        bool resolved;
        ordered_json value;
    };
    // The refusals include one raised by reading the arguments on each path, sync with limit -3
    // and async with no limit at all.
    const Case cases[] = {
        {"get_outbox", {{"limit", 3}}, true, 3},
        {"get_outbox",
         {{"limit", -3}},
         false,
         "invalid args `limit` for command `get_outbox`: invalid value: integer `-3`, expected "
         "u32"},
        {"mark_read", nlohmann::json::object(), false, "Chat not found"},
        {"delete_chat", nlohmann::json::object(), false, "database is locked"},
        {"server_status", {{"limit", 4}}, true, 4},
        {"server_status", nlohmann::json::object(), false,
         "invalid args `limit` for command `server_status`: command server_status missing required "
         "key limit"},
        {"server_get_orgs", nlohmann::json::object(), false, "Not connected to server"},
    };
    // Everything is sent before anything is awaited, so the index of an answer in the probe is the
    // index of its case.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        t.app->handle_invocation(t.probe.invocation(cases[i].command, cases[i].args));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto answer = t.probe.wait(i);
        ASSERT_TRUE(answer) << cases[i].command;
        EXPECT_EQ(answer->resolved, cases[i].resolved) << cases[i].command;
        EXPECT_EQ(answer->value, cases[i].value) << cases[i].command;
    }
    // wait(i) shows that an answer came, not that it was the only one, so the answers are counted
    // once more after the runtime is stopped.
    t.app->runtime().stop();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(t.probe.answers(i).size(), 1u) << cases[i].command;
    }
}

TEST(Dispatcher, AsyncCommandsRunOnTheRuntimeAndMayAnswerOutOfOrder) {
    CommandHandlers handlers;
    handlers.add_async(
        "server_get_user",
        [](std::shared_ptr<App> app, CommandArgs) -> boost::asio::awaitable<ordered_json> {
            // Waits on the test's sleeper, so it ends when the test advances the time by one
            // second and not by the clock.
            co_await app->sleeper().async_sleep(1s);
            co_return ordered_json("slow");
        });
    handlers.add_async(
        "server_search_users",
        [](std::shared_ptr<App>, CommandArgs) -> boost::asio::awaitable<ordered_json> {
            co_return ordered_json("fast");
        });
    TestApp t({.commands = std::move(handlers)});
    t.register_state();

    AnswerProbe probe;
    auto slow = probe.invocation("server_get_user");
    ASSERT_TRUE(dispatch_command(t.app, slow));
    EXPECT_TRUE(probe.answers(0).empty());
    // The sleep has to be pending before the time is advanced. Advancing earlier would pass it by,
    // and the slow command would not wake.
    ASSERT_TRUE(t.sleeper->wait_for_pending(1));
    auto fast = probe.invocation("server_search_users");
    ASSERT_TRUE(dispatch_command(t.app, fast));
    ASSERT_TRUE(probe.wait(1));
    t.sleeper->advance(1s);
    ASSERT_TRUE(probe.wait(0));
    // Indices of invocations in the order of their answers: the second one sent, 1, comes before
    // the first, 0.
    EXPECT_EQ(probe.answer_order(), (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(probe.answers(0)[0].value, ordered_json("slow"));
    EXPECT_EQ(probe.answers(1)[0].value, ordered_json("fast"));
}

TEST(Dispatcher, InvocationsBeforeSetupAreHeldUntilServing) {
    CommandHandlers handlers;
    handlers.add_sync("get_chats", [](const std::shared_ptr<App>&, const CommandArgs&) {
        return ordered_json::array();
    });
    TestApp t({.commands = std::move(handlers)});
    t.app->handle_invocation(t.probe.invocation("get_chats"));
    // An unknown name is held like a known one; it is refused only once the app serves.
    t.app->handle_invocation(t.probe.invocation("no_such_command"));
    EXPECT_TRUE(t.probe.answers(0).empty());
    EXPECT_TRUE(t.probe.answers(1).empty());
    t.register_state();
    // Checked without waiting: register_state() answers the held invocations before it returns, in
    // the order they arrived.
    EXPECT_EQ(t.probe.answer_order(), (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(t.probe.answers(0)[0].resolved);
    EXPECT_EQ(t.probe.answers(1)[0].value, ordered_json("Command no_such_command not found"));
}

TEST(CommandHandlers, RefuseNamesOutsideTheTableKindMismatchesAndDuplicates) {
    CommandHandlers handlers;
    auto sync = [](const std::shared_ptr<App>&, const CommandArgs&) { return ordered_json(); };
    // Three mistakes are refused when a handler is added, before any command runs: a name missing
    // from the table, a sync handler for server_connect, which the table has as async, and a
    // second handler for get_chats.
    EXPECT_THROW(handlers.add_sync("no_such_command", sync), std::logic_error);
    EXPECT_THROW(handlers.add_sync("server_connect", sync), std::logic_error);
    handlers.add_sync("get_chats", sync);
    EXPECT_THROW(handlers.add_sync("get_chats", sync), std::logic_error);
}

TEST(Reply, TakesOneAnswerAndRejectsWhenDroppedUnanswered) {
    AnswerProbe probe;
    {
        auto invocation = probe.invocation("a");
        // The first answer stands, so the reject after it has no effect and the probe sees the
        // value 1 alone.
        invocation.reply.resolve(1);
        invocation.reply.reject("late");
    }
    { auto dropped = probe.invocation("b"); }
    ASSERT_EQ(probe.answers(0).size(), 1u);
    EXPECT_EQ(probe.answers(0)[0].value, ordered_json(1));
    // This invocation went out of scope without an answer. Its destruction rejects it, so that a
    // caller is not left waiting for ever.
    ASSERT_EQ(probe.answers(1).size(), 1u);
    EXPECT_FALSE(probe.answers(1)[0].resolved);
    EXPECT_EQ(probe.answers(1)[0].value, ordered_json("Command was dropped unanswered"));
}

}  // namespace
}  // namespace lumora
