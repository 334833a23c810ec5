/*
 * Starts the real program and checks it from outside, by what its page answers, what the screen
 * shows and what the session bus tells. gtest builds a new fixture object for each test, and with
 * it a new driver session, and SetUp waits for the page to mount before the test body runs. The
 * tray test adds a bus connection to the same fixture. Several tests expect that no identity
 * exists, so the data folder the program uses must hold none.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "program_window.hpp"

extern char** environ;

namespace lumora::testing {
namespace {

class RealWindow : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(window_.booted()) << "the page did not boot"; }

    nlohmann::json invoke(const std::string& command,
                          nlohmann::json args = nlohmann::json::object()) {
        return window_.invoke(command, std::move(args));
    }

    // Asks the page the driver is on, so it speaks of the main window only while the driver has
    // not been switched to another.
    bool main_window_hidden() {
        return driver_.wait_until("return document.visibilityState === 'hidden'");
    }

    ProgramWindow window_;
    WebDriverSession& driver_ = window_.driver();
};

TEST_F(RealWindow, OpensAtTheConfiguredSizeWithoutDecorations) {
    // Without a title bar or border the page fills the window, so its inner size is the window's
    // size. colours_in_main_window() counts on the same 900 × 620.
    EXPECT_EQ(driver_.execute("return [innerWidth, innerHeight]"), nlohmann::json({900, 620}));
    EXPECT_EQ(invoke("plugin:window|is_decorated"),
              nlohmann::json({{"ok", true}, {"value", false}}));
    EXPECT_EQ(invoke("plugin:window|is_visible"), nlohmann::json({{"ok", true}, {"value", true}}));
    EXPECT_EQ(driver_.execute("return window.__lumoraWindowLabel"), "main");
    EXPECT_EQ(driver_.title(), "Lumora");
}

// An inline script added to the document runs, if it may, during appendChild, so the flag can be
// read in the same script without waiting.
TEST_F(RealWindow, BootsFromTheEmbeddedAssetsWithThePolicyInForce) {
    EXPECT_EQ(driver_.current_url(), "lumora://localhost/index.html");
    // The early theme script ran (allowed by its hash) before the bundle mounted the page.
    auto theme = driver_.execute("return document.documentElement.getAttribute('data-theme')");
    EXPECT_TRUE(theme == "light" || theme == "dark") << theme;
    EXPECT_EQ(driver_.execute("return document.documentElement.style.backgroundColor"),
              theme == "dark" ? "rgb(26, 26, 26)" : "rgb(244, 255, 247)");
    // Any other inline script is blocked.
    EXPECT_EQ(driver_.execute(R"(
        const script = document.createElement('script');
        script.textContent = 'window.__inlineRan = true';
        document.head.appendChild(script);
        return window.__inlineRan === true)"),
              false);
}

TEST_F(RealWindow, CommandsAnswerAndRejectWithThePlainText) {
    auto identity = invoke("get_identity");
    ASSERT_EQ(identity["ok"], true) << identity;
    EXPECT_EQ(identity["value"]["has_identity"], false);
    EXPECT_EQ(invoke("no_such_command"),
              nlohmann::json({{"ok", false}, {"error", "Command no_such_command not found"}}));
    EXPECT_EQ(invoke("plugin:window|set_title", {{"value", "x"}}),
              nlohmann::json({{"ok", false},
                              {"error", "operation `plugin:window|set_title` is not allowed"}}));
    EXPECT_EQ(
        invoke("plugin:opener|open_url", {{"url", "file:///etc/passwd"}}),
        nlohmann::json({{"ok", false}, {"error", "Not allowed to open url file:///etc/passwd"}}));
    // The updater's command, which the program adds beside the subsystems' own.
    EXPECT_EQ(invoke("fix_update_permissions"),
              nlohmann::json({{"ok", false}, {"error", "Скачанный файл обновления не найден"}}));
}

// A frame the page makes has the page's origin but no bridge of its own, and a
// call it posts into the main frame is refused there; the main frame's calls
// still answer.
TEST_F(RealWindow, OnlyTheMainFrameReachesTheBridge) {
    // A frame without a source stays at about:blank and takes the origin of the page that made it,
    // so the refusal below cannot be put down to a foreign origin.
    driver_.execute(R"(
        const frame = document.createElement('iframe');
        document.body.appendChild(frame);
        return null;)");
    driver_.switch_to_frame(0);
    EXPECT_EQ(driver_.execute("return [location.href, typeof window.webkit]"),
              nlohmann::json({"about:blank", "undefined"}));
    // The second port travels with the message and the answer comes back on the first, which
    // starts delivering once its onmessage handler is set.
    driver_.execute(R"(
        window.__posted = null;
        const channel = new MessageChannel();
        channel.port1.onmessage = ({data}) => { window.__posted = data; };
        parent.postMessage({lumoraBridgeCall: {cmd: 'get_identity', args: {}}}, '*', [channel.port2]);
        return null;)");
    ASSERT_TRUE(driver_.wait_until("return window.__posted !== null"));
    EXPECT_EQ(driver_.execute("return window.__posted"),
              nlohmann::json({{"error", "bridge: only the main frame may call"}}));
    // invoke() runs in the frame the driver is on, and this one has no window.webkit to post
    // through, so the driver goes back first.
    driver_.switch_to_top_frame();
    auto identity = invoke("get_identity");
    EXPECT_EQ(identity["ok"], true) << identity;
    EXPECT_EQ(identity["value"]["has_identity"], false);
}

// A text of megabytes (a file as base64) is read apart from the rest of its
// message, over several turns of the window's loop, in the context WebKit hands
// the message in; the command receives it as a text, and a command posted while
// it is read is answered too. (WebKit may resolve the two promises in either
// order: the commands' own order is the reader's test.)
TEST_F(RealWindow, ACommandWithAMegabyteTextArgumentReceivesItAndTheNextCommandIsAnswered) {
    // The argument is 3,145,728 Cyrillic letters and one emoji: two bytes a letter and four for
    // the emoji make 6,291,460 bytes in UTF-8. In UTF-16 the emoji is a pair of units that must
    // stay together.
    driver_.execute(R"(
        window.__answered = [];
        const post = (message, name) => window.webkit.messageHandlers.lumora.postMessage(message).then(
            () => window.__answered.push(name + ': ok'),
            (error) => window.__answered.push(name + ': ' + (error instanceof Error ? error.message : String(error))));
        post({cmd: 'decrypt_message_text', args: {encryptedJson: 'я'.repeat(3 * 1024 * 1024) + '😀'}}, 'long');
        post({cmd: 'get_identity', args: {}}, 'short');
        return null;)");
    // A name is pushed on success and on rejection alike, so two entries mean that both promises
    // are settled.
    ASSERT_TRUE(driver_.wait_until("return window.__answered.length === 2"));
    // Without an identity nothing is opened: the refusal shows the text was read as a text.
    EXPECT_EQ(driver_.execute("return window.__answered.sort()"),
              nlohmann::json({"long: No keypair", "short: ok"}));
}

TEST_F(RealWindow, EventsReachThePage) {
    // The recorder takes the place of the page's own handler, which no longer sees events in this
    // test. It must stand before the command goes out, or the event could pass unrecorded.
    driver_.execute(R"(
        window.__events = [];
        window.__lumoraDispatchEvent = (event, payload) => window.__events.push([event, payload]);)");
    ASSERT_EQ(invoke("set_tray_update_badge", {{"version", "3.0.0"}})["ok"], true);
    EXPECT_TRUE(driver_.wait_until("return window.__events.length > 0"));
    EXPECT_EQ(driver_.execute("return window.__events"),
              nlohmann::json::array({{"update-available-tray", "3.0.0"}}));
}

TEST_F(RealWindow, StaysOnTheApplicationsOwnPages) {
    driver_.execute("window.__before = true; window.location.href = 'http://127.0.0.1:9/'");
    // A navigation that went ahead would have replaced the page within this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(driver_.execute("return window.__before === true"), true);
    EXPECT_EQ(driver_.current_url(), "lumora://localhost/index.html");
    EXPECT_EQ(invoke("get_identity")["ok"], true);
}

TEST_F(RealWindow, GrantsCameraAndMicrophoneButNoOtherPermission) {
    // Both outcomes of each request are written down, so the wait ends either way and a failure
    // prints the reason. Only the code PERMISSION_DENIED counts as denied; a position that is
    // merely unavailable leaves its message instead and fails the test.
    driver_.execute(R"(
        window.__media = null;
        navigator.mediaDevices.getUserMedia({audio: true, video: true}).then(
            stream => { window.__media = stream.getTracks().map(track => track.kind).sort(); },
            error => { window.__media = error.name; });
        window.__location = null;
        navigator.geolocation.getCurrentPosition(
            () => { window.__location = 'granted'; },
            error => { window.__location = error.code === error.PERMISSION_DENIED ? 'denied' : error.message; });)");
    ASSERT_TRUE(driver_.wait_until("return window.__media !== null && window.__location !== null"));
    EXPECT_EQ(driver_.execute("return window.__media"), nlohmann::json({"audio", "video"}));
    EXPECT_EQ(driver_.execute("return window.__location"), "denied");
}

TEST_F(RealWindow, ClosingMainHidesItAndTheProgramStays) {
    ASSERT_EQ(invoke("plugin:window|close")["ok"], true);
    EXPECT_TRUE(main_window_hidden());
    EXPECT_EQ(invoke("get_identity")["ok"], true);
}

TEST_F(RealWindow, OpenChatWindowOpensOnePopOutPerChat) {
    auto main = driver_.window_handles();
    ASSERT_EQ(main.size(), 1u);
    ASSERT_EQ(invoke("open_chat_window", {{"chatId", 7}}),
              nlohmann::json({{"ok", true}, {"value", nullptr}}));
    std::vector<std::string> handles;
    // The new window may show up among the handles only after the command is answered, so the list
    // is read up to 100 times, 50 ms apart: about five seconds of waiting.
    for (int i = 0; i < 100 && handles.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        handles = driver_.window_handles();
    }
    ASSERT_EQ(handles.size(), 2u);
    ASSERT_EQ(invoke("open_chat_window", {{"chatId", 7}})["ok"], true);
    EXPECT_EQ(driver_.window_handles().size(), 2u);
    // The handle that was not there before is the pop-out, whatever order the driver lists them
    // in. From here on scripts and invoke() run in it.
    for (const auto& handle : handles) {
        if (handle != main.front()) {
            driver_.switch_to_window(handle);
        }
    }
    EXPECT_TRUE(driver_.wait_until("return document.readyState === 'complete'"));
    EXPECT_EQ(driver_.current_url(), "lumora://localhost/index.html?chat=7");
    EXPECT_EQ(driver_.execute("return window.__lumoraWindowLabel"), "chat-7");
    EXPECT_EQ(driver_.execute("return [innerWidth, innerHeight]"), nlohmann::json({640, 540}));
    // As the main window: the page draws the title bar, the system none.
    EXPECT_EQ(invoke("plugin:window|is_decorated"),
              nlohmann::json({{"ok", true}, {"value", false}}));
}

// invoke() would not do here, since it waits for the first answer before a second call can start.
TEST_F(RealWindow, TwoOpensOfOneChatWindowAtOnceBothSucceedWithOneWindow) {
    // Both are posted before either is answered, so both find the window missing.
    driver_.execute(R"(
        window.__together = [];
        for (let i = 0; i < 2; ++i)
            window.webkit.messageHandlers.lumora.postMessage({cmd: 'open_chat_window', args: {chatId: 8}})
                .then(() => window.__together.push('ok'), e => window.__together.push(String(e.message ?? e)));
        return null;
    )");
    ASSERT_TRUE(driver_.wait_until("return window.__together.length === 2"));
    EXPECT_EQ(driver_.execute("return window.__together"), nlohmann::json({"ok", "ok"}));
    std::vector<std::string> handles;
    for (int i = 0; i < 100 && handles.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        handles = driver_.window_handles();
    }
    EXPECT_EQ(handles.size(), 2u);
}

TEST_F(RealWindow, ASecondStartRaisesTheRunningWindow) {
    // The window is hidden first, so that its return at the end can be told from a window that was
    // visible all along.
    ASSERT_EQ(invoke("plugin:window|close")["ok"], true);
    ASSERT_TRUE(main_window_hidden());
    pid_t second = -1;
    char* argv[] = {const_cast<char*>(LUMORA_PROGRAM), nullptr};
    ASSERT_EQ(posix_spawn(&second, LUMORA_PROGRAM, nullptr, nullptr, argv, environ), 0);
    int status = -1;
    // Blocks until the second process ends. It is expected to quit with code 0 while the first
    // one, which the driver's session still belongs to, comes back into view.
    ASSERT_EQ(waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(driver_.wait_until("return document.visibilityState === 'visible'"));
}

// What the display shows, as the desktop captures it.
GdkPixbuf* picture_of(const Screen& screen) {
    // Each capture overwrites the same file. The caller owns the picture and must unref it; null
    // means the capture or the reading failed.
    auto file = std::filesystem::path(::testing::TempDir()) / "lumora-screen.png";
    if (!capture_screen(screen, file)) {
        return nullptr;
    }
    return gdk_pixbuf_new_from_file(file.c_str(), nullptr);
}

// The number of colours inside the centred 900 × 620 window on the screen.
std::size_t colours_in_main_window(GdkPixbuf* screen) {
    // On a 1280 × 720 screen this gives left 190 and top 50. The screen must be at least 900 ×
    // 620, or the offsets turn negative and the loops leave the picture.
    int left = (gdk_pixbuf_get_width(screen) - 900) / 2;
    int top = (gdk_pixbuf_get_height(screen) - 620) / 2;
    // Rows may be padded, so the step from row to row is the stride, not width times channels. A
    // fourth channel, when there is one, is alpha and is left out of the colour.
    int channels = gdk_pixbuf_get_n_channels(screen), stride = gdk_pixbuf_get_rowstride(screen);
    const guchar* pixels = gdk_pixbuf_read_pixels(screen);
    std::set<std::uint32_t> colours;
    for (int y = top; y < top + 620; y += 2) {
        for (int x = left; x < left + 900; x += 2) {
            const guchar* p = pixels + y * stride + x * channels;
            // Red, green and blue are packed into one number, so rgb(26, 26, 26) becomes 0x1a1a1a
            // and equal colours fall together in the set.
            colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    }
    return colours.size();
}

TEST_F(RealWindow, TheScreenShowsThePage) {
    // The page's background, the logo's greys and the text: far more than the one
    // colour of a window whose view has not painted. The first frame may take a
    // moment to reach the screen.
    std::size_t colours = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Ends once an eleventh colour is seen or the time is up. Each round takes a new picture,
    // which has to be released before the next.
    while (colours <= 10 && std::chrono::steady_clock::now() < deadline) {
        auto* screen = picture_of(window_.screen());
        ASSERT_NE(screen, nullptr);
        colours = colours_in_main_window(screen);
        g_object_unref(screen);
    }
    EXPECT_GT(colours, 10u);
}

// The tray as the desktop's tray host sees it, over the session bus.
class Tray : public RealWindow {
  protected:
    // The caller owns the answer and must unref it; a floating parameters value is taken over by
    // the call. An error, or no reply within 5000 ms, records a test failure and gives null. The
    // check is an EXPECT because a fatal ASSERT fits only functions that return void.
    GVariant* call(const char* destination, const char* path, const char* interface,
                   const char* method, GVariant* parameters) {
        GError* error = nullptr;
        auto* answer =
            g_dbus_connection_call_sync(bus_, destination, path, interface, method, parameters,
                                        nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        EXPECT_EQ(error, nullptr) << (error ? error->message : "");
        if (error != nullptr) {
            g_error_free(error);
        }
        return answer;
    }

    // The object path the indicator registered with the watcher, once it has.
    std::string registered_item() {
        // The watcher is a mock that keeps a log of the calls made to it, so a registration made
        // before the test first asks is found as well.
        for (int i = 0; i < 100; ++i) {
            auto* calls = call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                               "org.freedesktop.DBus.Mock", "GetCalls", nullptr);
            GVariantIter* iter = nullptr;
            g_variant_get(calls, "(a(tsav))", &iter);
            guint64 time = 0;
            const char* method = nullptr;
            GVariantIter* args = nullptr;
            std::string item;
            // g_variant_iter_loop frees args at each round and for the last time when it runs to
            // its end, so the item is kept in a variable and the loop is not left early. The &
            // only borrows the method name from the answer.
            while (g_variant_iter_loop(iter, "(t&sav)", &time, &method, &args)) {
                GVariant* first = nullptr;
                if (std::string(method) == "RegisterStatusNotifierItem" &&
                    g_variant_iter_next(args, "v", &first)) {
                    item = g_variant_get_string(first, nullptr);
                    g_variant_unref(first);
                }
            }
            g_variant_iter_free(iter);
            g_variant_unref(calls);
            if (!item.empty()) {
                return item;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    std::string item_property(const std::string& item, const char* name) {
        auto* answer = call("app.lumora.messenger", item.c_str(), "org.freedesktop.DBus.Properties",
                            "Get", g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
        if (answer == nullptr) {
            return {};
        }
        // Get wraps the property in a variant, which is unpacked first. The text is copied before
        // the unref, which may free the characters. Only properties of string type can be read
        // this way.
        GVariant* value = nullptr;
        g_variant_get(answer, "(v)", &value);
        std::string text = g_variant_get_string(value, nullptr);
        g_variant_unref(value);
        g_variant_unref(answer);
        return text;
    }

    // GLib hands out one shared session connection per process. As a member of the derived class
    // it is set up after RealWindow has started the program.
    GDBusConnection* bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
};

TEST_F(Tray, RegistersWithTheTrayHostAndShowsTheUpdateBadge) {
    auto item = registered_item();
    ASSERT_FALSE(item.empty()) << "the tray icon never registered";
    EXPECT_EQ(item_property(item, "Id"), "main-tray");
    EXPECT_EQ(item_property(item, "IconName"), "lumora-tray");
    ASSERT_EQ(invoke("set_tray_update_badge", {{"version", "3.0.0"}})["ok"], true);
    std::string title;
    // The title may change after the command is answered, so it is polled for about five seconds.
    // Comparing once more below makes a failure print the last title seen.
    for (int i = 0; i < 100 && title != "⬆ Доступно обновление v3.0.0!"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        title = item_property(item, "Title");
    }
    EXPECT_EQ(title, "⬆ Доступно обновление v3.0.0!");
}

}  // namespace
}  // namespace lumora::testing
