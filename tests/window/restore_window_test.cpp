#include <gtest/gtest.h>

#include <algorithm>

#include "app/identity.hpp"
#include "devserver/dev_server.hpp"
#include "program_window.hpp"
#include "service_on_build_port.hpp"
#include "support/temp_dir.hpp"

namespace lumora::testing {
namespace {

// A user registers by e-mail on one device, signs out and signs in again: the
// device still keeps the account's key and takes it up without asking. On a
// second device without that key, a wrong password and another account's key
// are both refused in words, and the device adopts nothing until the account's
// own key is given.
TEST(Restore, AnEmailSignInTakesUpTheKeptKeyAndElsewhereAdoptsOnlyTheAccountsOwn) {
    devserver::DevServer service(service_on_build_port());
    ProgramWindow window;
    ASSERT_TRUE(window.booted());
    auto& driver = window.driver();

    // The account, registered from this device and then signed out of.
    driver.click(driver.button("Зарегистрироваться"));
    driver.type(driver.element("input[placeholder='Email']"), "bear@example.org");
    driver.type(driver.element("input[placeholder='Имя пользователя']"), "bear");
    driver.type(driver.element("input[placeholder='Пароль (минимум 8 символов)']"), "secret-pass");
    driver.click(driver.button("Зарегистрироваться"));
    const std::string own_key = driver.text(driver.element("[data-testid=own-public-key]", 20));
    const std::string own_seed = window.invoke("export_keys")["value"];
    ASSERT_FALSE(own_seed.empty());
    ASSERT_EQ(window.invoke("sign_out")["ok"], true);
    driver.close_program();
    driver.start_program();
    ASSERT_TRUE(window.booted());
    // The device still keeps the key, and the card says so once it has asked: the
    // question moves the buttons below it, so the test waits for it before a click.
    ASSERT_TRUE(
        driver.wait_until("return !!document.querySelector('[data-testid=stored-identity]')"));

    driver.click(driver.button("Войти через email"));
    driver.type(driver.element("input[placeholder='Email или имя пользователя']"), "bear");
    driver.type(driver.element("input[placeholder='Пароль']"), "wrong-pass");
    driver.click(driver.button("Войти"));
    EXPECT_TRUE(window.shows_text("Неверные данные или сервер недоступен"));
    window.replace_field_text("input[placeholder='Пароль']", "secret-pass");
    driver.click(driver.button("Войти"));
    ASSERT_TRUE(window.shows_main_page());
    EXPECT_EQ(window.invoke("get_identity")["value"]["public_key"], own_key);

    // Another device, which has never held the key.
    TempDir scratch;
    ProgramWindow other_device = ProgramWindow::in_own_session(scratch.path());
    ASSERT_TRUE(other_device.booted());
    auto& other = other_device.driver();
    other.click(other.button("Войти через email"));
    other.type(other.element("input[placeholder='Email или имя пользователя']"), "bear");
    other.type(other.element("input[placeholder='Пароль']"), "secret-pass");
    other.click(other.button("Войти"));
    EXPECT_TRUE(other_device.shows_text("хранится только на ваших устройствах", 20));

    const Identity stranger = Identity::generate();
    const std::string stranger_key = stranger.public_key_base58();
    service.clear_journal();
    const std::string key_field = "textarea[placeholder='Приватный ключ...']";
    other.type(other.element(key_field), stranger.seed_base58());
    other.click(other.button("Восстановить"));
    EXPECT_TRUE(other_device.shows_text("Неверный ключ: это не ключ вашего аккаунта"));
    EXPECT_EQ(other_device.invoke("get_identity")["value"]["has_identity"], false);
    const auto journal = service.journal();
    EXPECT_TRUE(std::none_of(journal.begin(), journal.end(), [&](const auto& entry) {
        return entry.body.find(stranger_key) != std::string::npos;
    })) << "a request under the refused key reached the service";

    other_device.replace_field_text(key_field, own_seed);
    other.click(other.button("Восстановить"));
    ASSERT_TRUE(other_device.shows_main_page());
    EXPECT_EQ(other.text(other.element(".own-nickname")), "bear");
    EXPECT_EQ(other_device.invoke("get_identity")["value"]["public_key"], own_key);
}

}  // namespace
}  // namespace lumora::testing
