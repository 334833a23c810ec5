#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "build_endpoints.hpp"
#include "devserver/dev_server.hpp"
#include "program_window.hpp"
#include "support/temp_dir.hpp"

namespace lumora::testing {

// Three sanitized programs, each encoding for the others and drawing what they
// receive, may share two cores on CI beside another suite: connecting every pair
// may take far longer there than the seconds it takes on a quiet machine (beside a
// load on every core, once more than two minutes).
inline constexpr double connecting_seconds = 240;

// A small picture of one colour, as the base64 text of its PNG file.
inline std::string picture_png_base64(int size) {
    auto* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, size, size);
    gdk_pixbuf_fill(picture, 0x3080c0ff);
    gchar* png = nullptr;
    gsize length = 0;
    gdk_pixbuf_save_to_buffer(picture, &png, &length, "png", nullptr, nullptr);
    g_object_unref(picture);
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(png), length);
    std::string encoded = text;
    g_free(text);
    g_free(png);
    return encoded;
}

// Chooses a file in a file input as the file dialog would: the composer's, or
// the one the fourth argument names.
inline constexpr const char* attach_script = R"(
    const [name, type, base64, selector] = arguments;
    const bytes = Uint8Array.from(atob(base64), c => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], name, {type}));
    const input = document.querySelector(selector ?? '[data-testid=attach-input]');
    input.files = transfer.files;
    input.dispatchEvent(new Event('change', {bubbles: true}));
    return null;
)";

inline std::string bubble_with_text(const std::string& text) {
    return "return [...document.querySelectorAll('.chat-bubble .bubble-text')].some(b => "
           "b.textContent === " +
           nlohmann::json(text).dump() + ")";
}

// A script that tells whether an element matching the selector holds the text,
// read without the isolate marks that names from outside carry.
inline std::string shows_selector_with(const std::string& selector, const std::string& text) {
    return "return [...document.querySelectorAll(" + nlohmann::json(selector).dump() +
           ")].some(e => e.textContent.replace(/[\\u2066-\\u2069]/g, '').includes(" +
           nlohmann::json(text).dump() + "))";
}

// Two people, each with the program in a desktop session of their own, talking
// through one service on the build's port.
class TwoPeople : public ::testing::Test {
  protected:
    TwoPeople() = default;
    // Both programs started with these further arguments.
    explicit TwoPeople(std::vector<std::string> program_arguments)
        : program_arguments_(std::move(program_arguments)) {}

    void SetUp() override {
        ASSERT_TRUE(alice_.booted());
        ASSERT_TRUE(bob_.booted());
    }

    // Both onboard as "Алиса" and "Борис", connect and become contacts; answers
    // their keys.
    std::pair<std::string, std::string> meet() {
        const auto keys = onboard_both();
        become_contacts(keys.first, keys.second);
        return keys;
    }

    // Both onboard as "Алиса" and "Борис" and connect; answers their keys.
    std::pair<std::string, std::string> onboard_both() {
        auto alice_key = alice_.create_identity("Алиса");
        auto bob_key = bob_.create_identity("Борис");
        EXPECT_TRUE(alice_.shows_main_page());
        EXPECT_TRUE(bob_.shows_main_page());
        EXPECT_TRUE(connected(alice_));
        EXPECT_TRUE(connected(bob_));
        return {alice_key, bob_key};
    }

    // Alice ("Алиса") adds Bob ("Борис") by the invitation text of his contact
    // card and he accepts through the request banner; both then list the other.
    void become_contacts(const std::string& alice_key, const std::string& bob_key) {
        ASSERT_EQ(bob_.invoke("get_identity")["value"]["public_key"], bob_key);
        ASSERT_TRUE(add_contact_by_invitation(alice_, bob_));

        for (auto [window, peer, nickname] :
             {std::tuple(&bob_, alice_key, "Алиса"), std::tuple(&alice_, bob_key, "Борис")}) {
            auto& driver = window->driver();
            auto row = driver.element("[data-contact='" + peer + "'] .row-name", 20);
            EXPECT_EQ(driver.text(row), nickname);
        }
    }

    // Both screens as the desktop shows them, into the build's artefacts folder.
    void capture_both_screens(const std::string& view) {
        const std::filesystem::path artefacts = LUMORA_ARTIFACT_DIR;
        EXPECT_TRUE(capture_screen(alice_.screen(), artefacts / (view + "-alice.png")));
        EXPECT_TRUE(capture_screen(bob_.screen(), artefacts / (view + "-bob.png")));
    }

    // The path of the file the toast "Файл сохранён" names, once one with that
    // extension is shown; empty when none comes.
    static std::filesystem::path saved_download(ProgramWindow& window,
                                                const std::string& extension) {
        const std::string path_script =
            "const toast = [...document.querySelectorAll('.toast-stack > *')]"
            "  .find(t => t.textContent.includes('Файл сохранён'));"
            "return toast?.textContent.match(/\\/\\S*\\." +
            extension + "/)?.[0] ?? null";
        auto& driver = window.driver();
        if (!driver.wait_until("return (() => {" + path_script + "})() !== null", 20))
            return {};
        return driver.execute(path_script).get<std::string>();
    }

    // Whether the sidebar tells of a connection to the service within a while.
    static bool connected(ProgramWindow& window) {
        return window.driver().wait_until(
            "return document.querySelector('.sidebar-status-bar .connection')?.textContent === "
            "'Подключён'",
            20);
    }

    static void open_chat_with(ProgramWindow& window, const std::string& key,
                               const std::string& nickname) {
        auto& driver = window.driver();
        driver.click(driver.element("[data-contact='" + key + "']"));
        ASSERT_TRUE(driver.wait_until(
            "return document.querySelector('.chat-title')?.textContent.includes(" +
            nlohmann::json(nickname).dump() + ") === true"));
    }

    // Opens the channel of the organisation's first team, "General", in its view.
    static void open_general_channel(ProgramWindow& window) {
        auto& driver = window.driver();
        // A new organisation's one team shows expanded.
        driver.click(driver.element(".org-team-row[title='General'] + .org-channel-row", 20));
        ASSERT_TRUE(driver.wait_until(
            "return document.querySelector('.org-channel-title-name')?.textContent === 'general'",
            20));
    }

    // The stored messages of the direct chat with the peer.
    static nlohmann::json stored_messages(ProgramWindow& window, const std::string& peer) {
        auto chats = window.invoke("get_chats");
        for (const auto& chat : chats["value"]) {
            if (chat.value("peer_key", nlohmann::json()) == peer) {
                return window.invoke("get_messages",
                                     {{"chatId", chat["id"]}, {"limit", 50}})["value"];
            }
        }
        return nlohmann::json::array();
    }

    static devserver::DevServerOptions on_the_build_port() {
        devserver::DevServerOptions options;
        options.port = build::devserver_port;  // the program is built to use it
        return options;
    }

    std::vector<std::string> program_arguments_;
    devserver::DevServer service_{on_the_build_port()};
    TempDir scratch_a_, scratch_b_;
    ProgramWindow alice_ = ProgramWindow::in_own_session(scratch_a_.path(), program_arguments_);
    ProgramWindow bob_ = ProgramWindow::in_own_session(scratch_b_.path(), program_arguments_);
};

}  // namespace lumora::testing
