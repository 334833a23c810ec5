#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "devserver/dev_server.hpp"
#include "program_window.hpp"
#include "service_on_build_port.hpp"
#include "support/temp_dir.hpp"

namespace lumora::testing {
namespace {

constexpr const char* enter_key = "\xee\x80\x87";  // WebDriver's Enter key, U+E007

// A small picture of one colour, as the base64 text of its PNG file.
std::string picture_png_base64(int size) {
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

// Chooses a file in the composer's file input as the file dialog would.
constexpr const char* attach_script = R"(
    const [name, type, base64] = arguments;
    const bytes = Uint8Array.from(atob(base64), c => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], name, {type}));
    const input = document.querySelector('[data-testid=attach-input]');
    input.files = transfer.files;
    input.dispatchEvent(new Event('change', {bubbles: true}));
    return null;
)";

std::string bubble_with_text(const std::string& text) {
    return "return [...document.querySelectorAll('.chat-bubble .bubble-text')].some(b => "
           "b.textContent === " +
           nlohmann::json(text).dump() + ")";
}

// Two people, each with the program in a desktop session of their own, talking
// through one service.
class Conversation : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(alice_.booted());
        ASSERT_TRUE(bob_.booted());
    }

    // Both windows as their users last saw them, kept with the build.
    void TearDown() override {
        std::filesystem::path artefacts = LUMORA_ARTIFACT_DIR;
        EXPECT_TRUE(capture_screen(alice_.screen(), artefacts / "conversation-alice.png"));
        EXPECT_TRUE(capture_screen(bob_.screen(), artefacts / "conversation-bob.png"));
    }

    static void send_text(ProgramWindow& window, const std::string& text) {
        auto& driver = window.driver();
        driver.type(driver.element("textarea[placeholder='Сообщение']"), text + enter_key);
    }

    static void open_chat_with(ProgramWindow& window, const std::string& key,
                               const std::string& nickname) {
        auto& driver = window.driver();
        driver.click(driver.element("[data-contact='" + key + "']"));
        ASSERT_TRUE(driver.wait_until(
            "return document.querySelector('.chat-title')?.textContent.includes(" +
            nlohmann::json(nickname).dump() + ") === true"));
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

    devserver::DevServer service_{service_on_build_port()};
    TempDir scratch_a_, scratch_b_;
    ProgramWindow alice_ = ProgramWindow::in_own_session(scratch_a_.path());
    ProgramWindow bob_ = ProgramWindow::in_own_session(scratch_b_.path());
};

TEST_F(Conversation, TwoPeopleBecomeContactsAndExchangeTextsPicturesAndAVoiceNote) {
    auto alice_key = alice_.create_identity("Алиса");
    auto bob_key = bob_.create_identity("Борис");
    ASSERT_TRUE(alice_.shows_main_page());
    ASSERT_TRUE(bob_.shows_main_page());
    ASSERT_TRUE(alice_.connected_to_service());
    ASSERT_TRUE(bob_.connected_to_service());

    // The invitation text of Bob's contact card, from his identity.
    auto bob = bob_.invoke("get_identity")["value"];
    ASSERT_EQ(bob["public_key"], bob_key);
    std::string invitation = "Lumora | " + bob["nickname"].get<std::string>() + " | " + bob_key;

    auto& a = alice_.driver();
    a.click(a.button("+ Контакт"));
    a.type(a.element("[role=dialog] textarea"), invitation);
    a.click(a.button("Добавить"));
    ASSERT_TRUE(alice_.shows_text("✅ Контакт добавлен!"));

    auto& b = bob_.driver();
    b.click(b.element(".request-banner", 20));
    EXPECT_TRUE(bob_.shows_text("Алиса хочет добавить вас"));
    b.click(b.button("Принять"));

    for (auto [window, peer, nickname] :
         {std::tuple(&bob_, alice_key, "Алиса"), std::tuple(&alice_, bob_key, "Борис")}) {
        auto& driver = window->driver();
        auto row = driver.element("[data-contact='" + peer + "'] .row-name", 20);
        EXPECT_EQ(driver.text(row), nickname);
    }

    open_chat_with(alice_, bob_key, "Борис");
    send_text(alice_, "Привет, Борис!");
    a.execute(attach_script, {"bear.png", "image/png", picture_png_base64(48)});

    open_chat_with(bob_, alice_key, "Алиса");
    EXPECT_TRUE(b.wait_until(bubble_with_text("Привет, Борис!"), 20));
    EXPECT_TRUE(b.wait_until(
        "const img = document.querySelector('.chat-bubble.theirs img[alt=\"bear.png\"]');"
        "return !!img && img.complete && img.naturalWidth === 48",
        20));
    send_text(bob_, "Привет, Алиса!");
    EXPECT_TRUE(a.wait_until(bubble_with_text("Привет, Алиса!"), 20));

    // A voice note from WebKit's mock microphone, in the format WebKit records.
    a.click(a.button("Голосовое сообщение"));
    a.element("button[title='Остановить (1с)']", 10);  // a second recorded
    a.click(a.element("button[title^='Остановить']"));
    EXPECT_TRUE(
        b.wait_until("return !!document.querySelector('.chat-bubble.voice.theirs audio')", 20));

    // Alice's store keeps the file record she sealed; Bob's store files it as audio.
    nlohmann::json voice;
    for (const auto& message : stored_messages(alice_, bob_key)) {
        if (!message["plaintext"].is_string()) {
            continue;
        }
        auto record =
            nlohmann::json::parse(message["plaintext"].get<std::string>(), nullptr, false);
        if (record.is_object() && record.value("mime_type", "").starts_with("audio/")) {
            voice = record;
        }
    }
    ASSERT_TRUE(voice.is_object()) << "no voice note in the sender's store";
    EXPECT_EQ(voice["mime_type"], "audio/mp4");
    EXPECT_TRUE(voice["file_name"].get<std::string>().ends_with(".m4a")) << voice["file_name"];
    EXPECT_GT(voice["data"].get<std::string>().size(), 100u);
    auto received = stored_messages(bob_, alice_key);
    EXPECT_EQ(std::count_if(received.begin(), received.end(),
                            [&](const nlohmann::json& message) {
                                return message["content_type"] == "audio" &&
                                       message["sender_key"] == alice_key;
                            }),
              1);
}

}  // namespace
}  // namespace lumora::testing
