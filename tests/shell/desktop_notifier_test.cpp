#include "shell/desktop_notifier.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lumora {
namespace {

using namespace std::chrono_literals;

constexpr const char* service_name = "org.freedesktop.Notifications";
constexpr const char* service_path = "/org/freedesktop/Notifications";

struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// A private session bus with a stand-in notification service (python-dbusmock's
// template) that records every Notify call. Ends both when destroyed.
class NotificationService {
  public:
    NotificationService() : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)) {
        g_test_dbus_up(bus_.get());
        const gchar* argv[] = {"/usr/bin/python3",    "-m",   "dbusmock", "--session", "-t",
                               "notification_daemon", nullptr};
        GError* error = nullptr;
        if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
                           GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                       G_SPAWN_STDERR_TO_DEV_NULL),
                           nullptr, nullptr, &pid_, &error)) {
            GErrorPtr owned(error);
            throw std::runtime_error(owned->message);
        }
        connection_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        // Start-up of the stand-in, not a measured time.
        for (int i = 0; i < 400 && !has_owner(); ++i)
            std::this_thread::sleep_for(25ms);
    }

    ~NotificationService() {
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
        if (answer)
            g_variant_get(answer.get(), "(b)", &owned);
        return owned;
    }

    // The id each Notify call asked to replace (0: a new notification), in order.
    std::vector<guint32> replaced_ids() {
        VariantPtr answer(g_dbus_connection_call_sync(
            connection_.get(), service_name, service_path, "org.freedesktop.DBus.Mock", "GetCalls",
            nullptr, G_VARIANT_TYPE("(a(tsav))"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
        std::vector<guint32> ids;
        if (!answer)
            return ids;
        VariantPtr calls(g_variant_get_child_value(answer.get(), 0));
        for (gsize i = 0; i < g_variant_n_children(calls.get()); ++i) {
            VariantPtr call(g_variant_get_child_value(calls.get(), i));
            const gchar* method = nullptr;
            g_variant_get_child(call.get(), 1, "&s", &method);
            if (g_strcmp0(method, "Notify") != 0)
                continue;
            VariantPtr args(g_variant_get_child_value(call.get(), 2));
            VariantPtr boxed(g_variant_get_child_value(args.get(), 1));
            VariantPtr replaced(g_variant_get_variant(boxed.get()));
            ids.push_back(g_variant_get_uint32(replaced.get()));
        }
        return ids;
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
        DesktopNotifier notifier("lumora-test");
        for (int i = 0; i < 55; ++i)
            notifier.show("Alice", "message " + std::to_string(i), "chat-1");
        notifier.show("Bob", "hello", "chat-2");
        notifier.show("Alice", "one more", "chat-1");
        notifier.show("Запрос контакта", "Carol");
        notifier.show("Запрос контакта", "Dave");
    }
    const auto ids = service.replaced_ids();
    ASSERT_EQ(ids.size(), 59u);
    // The service numbers notifications from 1: chat-1 is 1, chat-2 is 2.
    std::vector<guint32> expected(55, 1);
    expected[0] = 0;
    expected.insert(expected.end(), {0, 1, 0, 0});
    EXPECT_EQ(ids, expected);
}

}  // namespace
}  // namespace lumora
