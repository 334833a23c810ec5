#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "two_people.hpp"

namespace lumora::testing {
namespace {

class Conversation : public TwoPeople {
  protected:
    // Both windows as their users last saw them, kept with the build.
    void TearDown() override { capture_both_screens("conversation"); }
};

TEST_F(Conversation, TwoPeopleBecomeContactsAndExchangeTextsPicturesAndAVoiceNote) {
    const auto [alice_key, bob_key] = meet();
    ASSERT_FALSE(HasFailure());

    auto& a = alice_.driver();
    auto& b = bob_.driver();
    open_chat_with(alice_, bob_key, "Борис");
    alice_.send_text("Привет, Борис!");
    a.execute(attach_script, {"bear.png", "image/png", picture_png_base64(48)});

    open_chat_with(bob_, alice_key, "Алиса");
    EXPECT_TRUE(b.wait_until(bubble_with_text("Привет, Борис!"), 20));
    EXPECT_TRUE(b.wait_until(
        "const img = document.querySelector('.chat-bubble.theirs img[alt=\"bear.png\"]');"
        "return !!img && img.complete && img.naturalWidth === 48",
        20));
    bob_.send_text("Привет, Алиса!");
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

    // Bob exports the chat: it goes into his download folder, and a toast says where.
    b.click(b.button("Экспорт в .txt"));
    const std::filesystem::path saved = saved_download(bob_, "txt");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.parent_path().filename(), "Downloads") << saved;
    std::ifstream file(saved);
    const std::string exported((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(exported.find("Привет, Борис!"), std::string::npos) << saved;
}

}  // namespace
}  // namespace lumora::testing
