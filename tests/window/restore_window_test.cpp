#include <gtest/gtest.h>

#include <algorithm>

#include "app/identity.hpp"
#include "devserver/dev_server.hpp"
#include "program_window.hpp"
#include "service_on_build_port.hpp"

namespace lumora::testing {
namespace {

// A user with an account on the service comes to a device without the account's
// key: a wrong password and another account's key are both refused in words,
// and the device adopts nothing until the account's own key is given.
TEST(Restore, AfterAnEmailSignInOnlyTheAccountsOwnKeyIsAdopted) {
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
    EXPECT_TRUE(window.shows_text("хранится только на ваших устройствах", 20));
    EXPECT_EQ(
        driver.execute(
            "return document.body.innerText.includes('Неверные данные или сервер недоступен')"),
        false);

    const Identity other = Identity::generate();
    const std::string other_key = other.public_key_base58();
    service.clear_journal();
    const std::string key_field = "textarea[placeholder='Приватный ключ...']";
    driver.type(driver.element(key_field), other.seed_base58());
    driver.click(driver.button("Восстановить"));
    EXPECT_TRUE(window.shows_text("Неверный ключ: это не ключ вашего аккаунта"));
    EXPECT_EQ(window.invoke("get_identity")["value"]["has_identity"], false);
    const auto journal = service.journal();
    EXPECT_TRUE(std::none_of(journal.begin(), journal.end(), [&](const auto& entry) {
        return entry.body.find(other_key) != std::string::npos;
    })) << "a request under the refused key reached the service";

    window.replace_field_text(key_field, own_seed);
    driver.click(driver.button("Восстановить"));
    ASSERT_TRUE(window.shows_main_page());
    EXPECT_EQ(driver.text(driver.element(".own-nickname")), "bear");
    EXPECT_EQ(window.invoke("get_identity")["value"]["public_key"], own_key);
}

}  // namespace
}  // namespace lumora::testing
