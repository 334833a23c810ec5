// Public channels, the support desk, the store's stickers and gifts, and link-preview
// cards between two people, each with the program in a desktop session of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scripted_http_server.hpp"
#include "two_people.hpp"

namespace lumora::testing {
namespace {

// Both onboard and connect; no contacts needed.
class ChannelsAndSupport : public TwoPeople {
  protected:
    void TearDown() override { capture_both_screens("channels"); }
};

TEST_F(ChannelsAndSupport, AChannelReachesItsSubscriberAndTheDeskAnswers) {
    alice_.create_identity("Алиса");
    const std::string bob_key = bob_.create_identity("Борис");
    ASSERT_TRUE(alice_.shows_main_page());
    ASSERT_TRUE(bob_.shows_main_page());
    ASSERT_TRUE(connected(alice_));
    ASSERT_TRUE(connected(bob_));
    auto& a = alice_.driver();
    auto& b = bob_.driver();

    // Alice creates a channel, which opens, and publishes a post in it.
    a.click(a.button("Каналы"));
    a.click(a.button("Создать канал"));
    alice_.replace_field_text("[role=dialog] input[placeholder='Название канала']",
                              "Лесные новости");
    a.click(a.button("Создать"));
    ASSERT_TRUE(a.wait_until(shows_selector_with(".channel-header-name", "Лесные новости")));
    alice_.replace_field_text(".channel-composer textarea", "Первая запись");
    a.click(a.button("Опубликовать"));
    ASSERT_TRUE(a.wait_until(shows_selector_with(".channel-post", "Первая запись")));

    // Bob finds it under "Все" by a part of its name, subscribes and reads the post.
    b.click(b.button("Каналы"));
    b.click(b.button("Все"));
    bob_.replace_field_text(".channel-search", "новости");
    ASSERT_TRUE(b.wait_until(shows_selector_with(".channel-row", "Лесные новости"), 20));
    b.click(b.element(".channel-row"));
    ASSERT_TRUE(b.wait_until(shows_selector_with(".channel-post", "Первая запись"), 20));
    b.click(b.button("Подписаться"));
    EXPECT_TRUE(b.wait_until(shows_selector_with(".channel-header-actions", "Отписаться")));
    // The whole count, so that a word in another plural form does not pass.
    const std::string one_subscriber =
        "return document.querySelector('.channel-header-count')?.textContent === '1 подписчик'";
    EXPECT_TRUE(b.wait_until(one_subscriber));

    // Alice's open channel counts him at once, and her next post reaches his open channel.
    EXPECT_TRUE(a.wait_until(one_subscriber, 20));
    alice_.replace_field_text(".channel-composer textarea", "Вторая запись");
    a.click(a.button("Опубликовать"));
    EXPECT_TRUE(b.wait_until(shows_selector_with(".channel-post", "Вторая запись"), 20));
    b.click(b.button("Мои (1)"));
    EXPECT_TRUE(b.wait_until(shows_selector_with(".channel-row", "Лесные новости")));

    // Bob writes to support and reads the desk's reply.
    b.click(b.button("Контакты"));
    b.click(b.button("Поддержка"));
    bob_.replace_field_text(".support-input-row input", "Не приходят сообщения");
    b.click(b.button("Отправить"));
    // Each step below crosses the service, which a loaded machine answers slowly.
    ASSERT_TRUE(
        b.wait_until(shows_selector_with(".support-row-item.mine", "Не приходят сообщения"), 20));
    EXPECT_TRUE(b.wait_until(shows_selector_with(".support-chip", "Открыт"), 20));
    service_.reply_to_support({bob_key, "Здравствуйте! Уже смотрим.", "in_progress"});
    EXPECT_TRUE(b.wait_until(shows_selector_with(".support-row-item.theirs", "Уже смотрим"), 20));
    EXPECT_TRUE(b.wait_until(shows_selector_with(".support-chip", "В работе"), 20));

    // With the pane hidden, the next reply lights the dot of the sidebar's entry.
    b.click(b.button("Каналы"));
    b.click(b.element(".channel-row"));
    ASSERT_TRUE(
        b.wait_until("return !document.querySelector('.support-pane') || "
                     "getComputedStyle(document.querySelector('.support-pane')).display "
                     "=== 'none'"));
    service_.reply_to_support({bob_key, "Исправили.", "resolved"});
    b.click(b.button("Контакты"));
    EXPECT_TRUE(
        b.wait_until("return !!document.querySelector('[data-testid=support-unread]')", 20));
}

std::string html_page(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Both programs may fetch link previews from this machine's loopback page server.
class StoreAndPreviews : public TwoPeople {
  protected:
    StoreAndPreviews() : TwoPeople({"--test-loopback-previews"}) {}

    void TearDown() override { capture_both_screens("store"); }

    static void open_store(ProgramWindow& window) {
        auto& driver = window.driver();
        driver.click(driver.button("Магазин"));
        ASSERT_TRUE(driver.wait_until(shows_selector_with(".store-page", "Космос"), 20));
    }
};

TEST_F(StoreAndPreviews, AStickerAGiftAndACardReachThePeer) {
    const auto [alice_key, bob_key] = meet();
    ASSERT_FALSE(HasFailure());
    auto& a = alice_.driver();
    auto& b = bob_.driver();

    // Alice buys a pack in the store.
    ASSERT_NO_FATAL_FAILURE(open_store(alice_));
    a.click(a.button("40 ₽"));
    ASSERT_TRUE(a.wait_until(shows_selector_with("[data-pack=pack-space]", "✓ Есть"), 20));

    // She sends one of its stickers; Bob sees the store's picture.
    open_chat_with(alice_, bob_key, "Борис");
    open_chat_with(bob_, alice_key, "Алиса");
    a.click(a.button("Стикеры"));
    a.click(a.button("Космос"));
    a.click(a.element("[data-sticker=st-space-1]"));
    EXPECT_TRUE(
        b.wait_until("return [...document.querySelectorAll('.chat-bubble "
                     "img[alt=sticker]')].some(i => i.src.endsWith('/st-space-1.png'))",
                     20));

    // She sends Bob a rose; his toast names her as his contact list does.
    ASSERT_NO_FATAL_FAILURE(open_store(alice_));
    a.click(a.button("Подарки"));
    a.click(a.element("[data-gift=gift-rose] button"));
    a.execute(
        "const select = document.querySelector('.gift-dialog select');"
        "const set = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "
        "'value').set; set.call(select, arguments[0]);"
        "select.dispatchEvent(new Event('change', {bubbles: true})); return null",
        nlohmann::json::array({bob_key}));
    alice_.replace_field_text(".gift-dialog input", "С весной!");
    a.click(a.element(".gift-dialog .store-buy"));
    EXPECT_TRUE(b.wait_until(shows_selector_with(".toast", "Подарок: Роза"), 20));
    EXPECT_TRUE(b.wait_until(shows_selector_with(".toast", "От Алиса: С весной!")));

    // A link in her message: her card at once, Bob's only after his click.
    ScriptedHttpServer pages;
    const std::string page = html_page(
        R"(<meta property="og:title" content="Весенний лес"><meta name="description" content="Фото недели">)");
    pages.answer_raw_next(page);
    pages.answer_raw_next(page);
    open_chat_with(alice_, bob_key, "Борис");
    const std::string link = pages.base() + "/spring";
    alice_.send_text("Смотри " + link);
    EXPECT_TRUE(a.wait_until(shows_selector_with(".link-preview-card", "Весенний лес"), 20));
    ASSERT_TRUE(b.wait_until(shows_selector_with(".link-preview-ask", "Показать превью"), 20));
    EXPECT_EQ(pages.requests().size(), 1U);
    EXPECT_FALSE(b.wait_until("return !!document.querySelector('.link-preview-card')", 1));
    b.click(b.button("Показать превью"));
    EXPECT_TRUE(b.wait_until(shows_selector_with(".link-preview-card", "Фото недели"), 20));
    EXPECT_EQ(pages.requests().size(), 2U);
}

}  // namespace
}  // namespace lumora::testing
