/*
 * Runs DesktopNotifier against a mock notification service on a private session bus and checks
 * what arrives there. NotificationService starts the bus and the mock, reads back the recorded
 * Notify calls and can emit the signal for a chosen action. The bus has to be up before a notifier
 * is made, so each test creates the service first. The notifier lives in an inner block and is
 * gone before the calls are read and the bus is shut down.
 */
#include "shell/desktop_notifier.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lumora {
namespace {

using namespace std::chrono_literals;

constexpr const char* service_name = "org.freedesktop.Notifications";
constexpr const char* service_path = "/org/freedesktop/Notifications";

// A VariantPtr takes over one full reference. The floating variants built as call arguments are
// consumed by the call and need none.
struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// A private session bus with a stand-in notification service (python-dbusmock's
// template) that records every Notify call. Ends both when destroyed. The
// template's default capabilities include "body-markup".
class NotificationService {
  public:
    explicit NotificationService(const std::string& capabilities = {})
        : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)) {
        // Sets the session bus address in the environment, so it has to come before the spawn and
        // the connection: the child, connection_ and the notifiers find the private bus through
        // it.
        g_test_dbus_up(bus_.get());
        // argv keeps a bare pointer into this string, so it must live until the spawn. With empty
        // capabilities no parameters are passed and the template's defaults apply.
        const std::string parameters = R"({"capabilities": ")" + capabilities + R"("})";
        std::vector<const gchar*> argv = {"/usr/bin/python3", "-m", "dbusmock",
                                          "--session",        "-t", "notification_daemon"};
        if (!capabilities.empty())
            argv.insert(argv.end(), {"-p", parameters.c_str()});
        // g_spawn_async finds the end of the arguments by this null.
        argv.push_back(nullptr);
        GError* error = nullptr;
        // DO_NOT_REAP_CHILD leaves the exit status to the waitpid in the destructor.
        if (!g_spawn_async(nullptr, const_cast<gchar**>(argv.data()), nullptr,
                           GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                       G_SPAWN_STDERR_TO_DEV_NULL),
                           nullptr, nullptr, &pid_, &error)) {
            GErrorPtr owned(error);
            throw std::runtime_error(owned->message);
        }
        // The loop after this waits up to 400 times 25 ms, about 10 seconds, for the service's
        // name. It doesn't throw when the time runs out, which is why the tests assert has_owner
        // themselves.
        connection_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        // Start-up of the stand-in, not a measured time.
        for (int i = 0; i < 400 && !has_owner(); ++i)
            std::this_thread::sleep_for(25ms);
    }

    ~NotificationService() {
        // The mock is ended and reaped while its bus still runs. connection_ is dropped before
        // g_test_dbus_down, which waits for the shared session connection to go away.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        g_spawn_close_pid(pid_);
        connection_.reset();
        g_test_dbus_down(bus_.get());
    }

    bool has_owner() {
        VariantPtr answer(g_dbus_connection_call_sync(
            connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", service_name),
            G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
        gboolean owned = FALSE;
        // A failed call gives no answer and counts as "no owner", so the start-up loop just tries
        // again.
        if (answer)
            g_variant_get(answer.get(), "(b)", &owned);
        return owned;
    }

    // The argument at `position` of each Notify call, in order.
    std::vector<VariantPtr> notify_arguments(gsize position) {
        // The answer holds an array of (time, method name, arguments). The positions used here are
        // 1 for the replaced id, 2 icon, 3 summary, 4 body, 5 actions and 6 hints.
        VariantPtr answer(g_dbus_connection_call_sync(
            connection_.get(), service_name, service_path, "org.freedesktop.DBus.Mock", "GetCalls",
            nullptr, G_VARIANT_TYPE("(a(tsav))"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
        std::vector<VariantPtr> arguments;
        // A failed query looks like no calls, which the tests' size checks then catch.
        if (!answer)
            return arguments;
        VariantPtr calls(g_variant_get_child_value(answer.get(), 0));
        for (gsize i = 0; i < g_variant_n_children(calls.get()); ++i) {
            VariantPtr call(g_variant_get_child_value(calls.get(), i));
            const gchar* method = nullptr;
            // "&s" borrows the text from `call`, so it isn't freed and is valid as long as `call`
            // lives.
            g_variant_get_child(call.get(), 1, "&s", &method);
            if (g_strcmp0(method, "Notify") != 0)
                continue;
            VariantPtr args(g_variant_get_child_value(call.get(), 2));
            // Each argument is wrapped in a variant of its own, which has to be opened to reach
            // the value. `position` must be within Notify's arguments.
            VariantPtr boxed(g_variant_get_child_value(args.get(), position));
            arguments.emplace_back(g_variant_get_variant(boxed.get()));
        }
        return arguments;
    }

    // The id each Notify call asked to replace (0: a new notification), in order.
    std::vector<guint32> replaced_ids() {
        std::vector<guint32> ids;
        for (const auto& id : notify_arguments(1))
            ids.push_back(g_variant_get_uint32(id.get()));
        return ids;
    }

    // The summary and body of each Notify call, in order.
    std::vector<std::pair<std::string, std::string>> texts() {
        // These are two separate queries, so the lists could differ in length if a call came in
        // between; the loop stops at the shorter one.
        const auto summaries = notify_arguments(3);
        const auto bodies = notify_arguments(4);
        std::vector<std::pair<std::string, std::string>> texts;
        for (std::size_t i = 0; i < summaries.size() && i < bodies.size(); ++i)
            texts.emplace_back(g_variant_get_string(summaries[i].get(), nullptr),
                               g_variant_get_string(bodies[i].get(), nullptr));
        return texts;
    }

    // The service tells that the user chose the notification's action.
    void choose(guint32 id, const std::string& action) {
        // The mock emits ActionInvoked with the signature "us", the id and the action's name. The
        // temporary array lives until the end of the statement, long enough for
        // g_variant_new_array to read it.
        VariantPtr answer(g_dbus_connection_call_sync(
            connection_.get(), service_name, service_path, "org.freedesktop.DBus.Mock",
            "EmitSignal",
            g_variant_new(
                "(sss@av)", "org.freedesktop.Notifications", "ActionInvoked", "us",
                g_variant_new_array(
                    G_VARIANT_TYPE_VARIANT,
                    std::array{g_variant_new_variant(g_variant_new_uint32(id)),
                               g_variant_new_variant(g_variant_new_string(action.c_str()))}
                        .data(),
                    2)),
            nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    }

  private:
    GObjectPtr<GTestDBus> bus_;
    GObjectPtr<GDBusConnection> connection_;
    GPid pid_ = 0;
};

TEST(DesktopNotifier, ABurstOfOneChatReplacesOneNotificationAndUntaggedOnesStack) {
    NotificationService service;
    ASSERT_TRUE(service.has_owner());
    {
        DesktopNotifier notifier("lumora-test", "app.lumora.test");
        for (int i = 0; i < 55; ++i)
            notifier.show(
                {.title = "Alice", .body = "message " + std::to_string(i), .tag = "chat-1"});
        notifier.show({.title = "Bob", .body = "hello", .tag = "chat-2"});
        notifier.show({.title = "Alice", .body = "one more", .tag = "chat-1"});
        notifier.show({.title = "Запрос контакта", .body = "Carol"});
        notifier.show({.title = "Запрос контакта", .body = "Dave"});
    }
    const auto ids = service.replaced_ids();
    // 55 from the burst, one for Bob, one more for Alice and two without a tag. All have to have
    // been sent by the time the notifier is destroyed.
    ASSERT_EQ(ids.size(), 59u);
    // The service numbers notifications from 1: chat-1 is 1, chat-2 is 2.
    std::vector<guint32> expected(55, 1);
    // The first of the burst is new and the 54 after it replace 1. Then come Bob (0, new), Alice
    // again (1, still her first one in spite of Bob's in between) and the two untagged ones (0 and
    // 0).
    expected[0] = 0;
    expected.insert(expected.end(), {0, 1, 0, 0});
    EXPECT_EQ(ids, expected);
}

TEST(DesktopNotifier, APeersTextReachesAMarkupReadingServiceEscaped) {
    const std::string name = "<b>Eve & co</b>";
    const std::string text =
        R"(<a href="https://x.example">жми</a><img src="https://x.example/p.png"> <i)";
    struct Case {
        std::string capabilities;
        std::pair<std::string, std::string> expected;
    };
    // With the default capabilities, which include markup, both title and body arrive escaped.
    // With "body" alone the same texts must arrive unchanged, since escapes would be shown
    // literally.
    const Case cases[] = {
        {.capabilities = {},
         .expected = {"&lt;b&gt;Eve &amp; co&lt;/b&gt;",
                      "&lt;a href=&quot;https://x.example&quot;&gt;жми&lt;/a&gt;&lt;img "
                      "src=&quot;https://x.example/p.png&quot;&gt; &lt;i"}},
        // A service that shows text as it is gets it as typed.
        {.capabilities = "body", .expected = {name, text}},
    };
    for (const auto& [capabilities, expected] : cases) {
        SCOPED_TRACE(capabilities);
        NotificationService service(capabilities);
        ASSERT_TRUE(service.has_owner());
        {
            DesktopNotifier notifier("lumora-test", "app.lumora.test");
            notifier.show({.title = name, .body = text, .tag = "chat-1"});
        }
        EXPECT_EQ(service.texts(), (std::vector{expected}));
    }
}

TEST(DesktopNotifier, ShowsTheIconAndCategoryAndRunsTheChosenActionOfItsNotification) {
    NotificationService service;
    ASSERT_TRUE(service.has_owner());
    // Declared outside the block, because the callbacks refer to it and must not outlive it.
    std::vector<std::string> chosen;
    {
        DesktopNotifier notifier("lumora-test", "app.lumora.test");
        notifier.show({.title = "Alice",
                       .body = "hi",
                       .tag = "chat-1",
                       .category = "im.received",
                       .on_chosen = [&] { chosen.push_back("chat-1"); }});
        // No tag and no category, so the checks below can tell the two notifications apart.
        notifier.show({.title = "Запрос контакта", .body = "Carol", .on_chosen = [&] {
                           chosen.push_back("request");
                       }});
        // Notifications 1 and 2: the user chooses the second, then the first.
        service.choose(2, "default");
        // The signals are just sent here; the callbacks run when the main loop is turned below.
        service.choose(1, "default");
        service.choose(1, "other");  // no such action: nothing runs
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // Ends as soon as both actions ran, or after 20 seconds. It sleeps only when a turn found
        // nothing to do, to keep from spinning.
        while (chosen.size() < 2 && std::chrono::steady_clock::now() < deadline) {
            if (!g_main_context_iteration(nullptr, FALSE))
                std::this_thread::sleep_for(10ms);
        }
        // Time for a wrongly run third action to show.
        for (int i = 0; i < 20; ++i)
            g_main_context_iteration(nullptr, FALSE);
    }
    // In the order of choosing, not of showing, so each id led to its own callback.
    EXPECT_EQ(chosen, (std::vector<std::string>{"request", "chat-1"}));
    std::vector<std::string> icons;
    // The icon is the application id given as the notifier's second argument.
    for (const auto& icon : service.notify_arguments(2))
        icons.emplace_back(g_variant_get_string(icon.get(), nullptr));
    EXPECT_EQ(icons, (std::vector<std::string>{"app.lumora.test", "app.lumora.test"}));
    // The actions offered: the default one with its label, on both.
    const auto actions = service.notify_arguments(5);
    ASSERT_EQ(actions.size(), 2u);
    for (const auto& offered : actions) {
        // The actions are a flat list of names and labels, so the first entry is the name that
        // ActionInvoked carries back.
        VariantPtr first(g_variant_get_child_value(offered.get(), 0));
        EXPECT_STREQ(g_variant_get_string(first.get(), nullptr), "default");
    }
    // The category of the chat's notification only; both name the desktop entry.
    const auto hints = service.notify_arguments(6);
    ASSERT_EQ(hints.size(), 2u);
    auto hint = [](const VariantPtr& hints, const char* name) -> std::string {
        const gchar* value = nullptr;
        // The lookup fails for a missing key or one of another type, and both give "". The
        // borrowed text is copied into the returned string.
        return g_variant_lookup(hints.get(), name, "&s", &value) ? value : "";
    };
    EXPECT_EQ(hint(hints[0], "category"), "im.received");
    EXPECT_EQ(hint(hints[1], "category"), "");
    EXPECT_EQ(hint(hints[0], "desktop-entry"), "app.lumora.test");
    EXPECT_EQ(hint(hints[1], "desktop-entry"), "app.lumora.test");
}

}  // namespace
}  // namespace lumora
