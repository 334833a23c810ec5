#include "shell/secret_clipboard.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/secret_clipboard_commands.hpp"
#include "support/test_app.hpp"

namespace lumora {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds short_lifetime = 300ms;
// Generous for a loaded machine; a wait ends as soon as its event arrives.
constexpr std::chrono::seconds event_limit = 30s;
const std::string secret_key = "4vJ9JU1bJJE96FWSJKvHsmmFADCg4gpZQff4P3bkLKi";

// Turns the main loop until the condition holds or the limit passes.
bool run_until(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = event_limit) {
    bool out_of_time = false;
    const guint guard = g_timeout_add(
        guint(limit.count()),
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &out_of_time);
    while (!condition() && !out_of_time)
        g_main_context_iteration(nullptr, TRUE);
    if (!out_of_time)
        g_source_remove(guard);
    return condition();
}

// The program's clipboard is the default display's; a second connection to the
// same X server plays another client (a clipboard manager, another program), so
// every read and every newer owner goes through the X server.
class SecretClipboardTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
    }

    void SetUp() override {
        other_display_ = gdk_display_open(gdk_display_get_name(gdk_display_get_default()));
        ASSERT_NE(other_display_, nullptr);
        other_ = gtk_clipboard_get_for_display(other_display_, GDK_SELECTION_CLIPBOARD);
    }

    void TearDown() override {
        if (other_display_ != nullptr)
            gdk_display_close(other_display_);
    }

    std::vector<std::string> offered_targets() {
        GdkAtom* atoms = nullptr;
        gint count = 0;
        std::vector<std::string> names;
        if (!gtk_clipboard_wait_for_targets(other_, &atoms, &count))
            return names;
        for (gint i = 0; i < count; ++i) {
            gchar* name = gdk_atom_name(atoms[i]);
            names.emplace_back(name);
            g_free(name);
        }
        g_free(atoms);
        return names;
    }

    std::optional<std::string> text_seen_by_other() {
        gchar* text = gtk_clipboard_wait_for_text(other_);
        if (text == nullptr)
            return std::nullopt;
        std::string copy(text);
        g_free(text);
        return copy;
    }

    std::optional<std::string> contents_seen_by_other(const char* target) {
        GtkSelectionData* data =
            gtk_clipboard_wait_for_contents(other_, gdk_atom_intern(target, FALSE));
        if (data == nullptr)
            return std::nullopt;
        gint length = 0;
        const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
        std::string copy(reinterpret_cast<const char*>(bytes), std::size_t(std::max(length, 0)));
        gtk_selection_data_free(data);
        return copy;
    }

    GdkDisplay* other_display_ = nullptr;
    GtkClipboard* other_ = nullptr;
};

bool offers(const std::vector<std::string>& targets, const std::string& name) {
    return std::find(targets.begin(), targets.end(), name) != targets.end();
}

// Reads take round trips through the X server, which on a loaded machine may
// pass a short lifetime: what is offered is read from a secret that lives the
// product's minute, the clearing is watched on one that lives a short while.
TEST_F(SecretClipboardTest, OffersTheTextBesideTheClipboardManagersHint) {
    SecretClipboard clipboard;
    clipboard.copy(secret_key);

    const auto targets = offered_targets();
    for (const char* target :
         {"UTF8_STRING", "STRING", "text/plain;charset=utf-8", "x-kde-passwordManagerHint"})
        EXPECT_TRUE(offers(targets, target)) << target;
    EXPECT_EQ(text_seen_by_other(), secret_key);
    EXPECT_EQ(contents_seen_by_other("x-kde-passwordManagerHint"), "secret");
}

TEST_F(SecretClipboardTest, ClearsTheClipboardAfterItsLifetime) {
    SecretClipboard clipboard(short_lifetime);
    clipboard.copy(secret_key);
    ASSERT_TRUE(clipboard.holds_secret());
    ASSERT_TRUE(run_until([&] { return !clipboard.holds_secret(); }));
    EXPECT_EQ(text_seen_by_other(), std::nullopt);
    EXPECT_TRUE(offered_targets().empty());
}

TEST_F(SecretClipboardTest, LeavesANewerOwnerAlone) {
    SecretClipboard clipboard(short_lifetime);
    clipboard.copy(secret_key);
    gtk_clipboard_set_text(other_, "что-то своё", -1);
    ASSERT_TRUE(run_until([&] { return !clipboard.holds_secret(); }));
    // Past the secret's lifetime: nothing happens then that could be waited for.
    run_until([] { return false; }, 3 * short_lifetime);

    gchar* seen = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    ASSERT_NE(seen, nullptr);
    EXPECT_STREQ(seen, "что-то своё");
    g_free(seen);
}

// Taking the clipboard again releases the first secret while the second is set:
// the release must wipe the first, not the second.
TEST_F(SecretClipboardTest, ASecondSecretReplacesTheFirst) {
    SecretClipboard clipboard;
    clipboard.copy("первый");
    clipboard.copy(secret_key);
    EXPECT_TRUE(clipboard.holds_secret());
    EXPECT_EQ(text_seen_by_other(), secret_key);
}

// The page's command: its text goes on the clipboard, an overlong one is refused
// before it touches the clipboard.
TEST_F(SecretClipboardTest, TheCommandCopiesTheTextAndRefusesAnOverlongOne) {
    struct Case {
        std::string text;
        bool resolved;
        std::optional<std::string> on_clipboard;
    };
    const Case cases[] = {
        {.text = secret_key, .resolved = true, .on_clipboard = secret_key},
        {.text = std::string(16 * 1024 + 1, 'k'), .resolved = false, .on_clipboard = std::nullopt},
    };
    for (const Case& c : cases) {
        gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
        testing::TestAppOptions options;
        register_secret_clipboard_commands(options.commands);
        testing::TestApp test(std::move(options));
        test.register_state();
        auto answer = test.call("copy_secret", {{"text", c.text}});
        EXPECT_EQ(answer.resolved, c.resolved) << answer.value;
        EXPECT_EQ(text_seen_by_other(), c.on_clipboard);
    }
}

}  // namespace
}  // namespace lumora
