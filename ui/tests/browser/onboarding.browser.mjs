// Each way through the onboarding card against the stand-in bridge: the
// commands the page invokes and the texts it shows.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';

const NEW_KEY = '3WAjyrF65J4mLUm4eaPKtwYRiqT6t1N3WhAwwheyZpw3';
const OTHER_KEY = '61AgGzUTxL49Vq1qndTKfL6XZgVRencBdHD5DZtbet8N';
const SECRET = '8WAca8hqqN3XfBGcvgX8mTEKTUQyVAHUNRtyCcbkPo3y';
const WRONG_SECRET = 'B1AYsGwDiQ2upWKeMJxNZfMAnjfn5YCqPAwNrASAw1eg';
const noIdentity = { result: { nickname: '', public_key: '', has_identity: false } };
const account = { nickname: 'Медведь', public_key: NEW_KEY, email: 'bear@example.org' };

// Answers one command from a list of replies from now on, in order; the last
// reply stays. The call is still recorded.
const answerInTurn = (page, cmd, replies) =>
  page.evaluate(
    ([name, list]) => {
      const handler = window.webkit.messageHandlers.lumora;
      const original = handler.postMessage;
      let next = 0;
      handler.postMessage = (message) => {
        if (message.cmd !== name) return original(message);
        window.__bridgeCalls.push(JSON.parse(JSON.stringify(message)));
        const reply = list[Math.min(next, list.length - 1)];
        next += 1;
        return 'error' in reply ? Promise.reject(new Error(reply.error)) : Promise.resolve(reply.result);
      };
    },
    [cmd, replies],
  );

export default function registerOnboardingSuites({ openPage, calls, expectHealthy, baseFixtures, screenshots }) {
  const onboarding = async (fixtures = {}, options = {}) => {
    const opened = await openPage({ ...options, fixtures: { get_identity: noIdentity, ...fixtures } });
    await opened.page.getByText('Добро пожаловать!').waitFor();
    return opened;
  };
  const argsOf = async (page, cmd) => (await calls(page, cmd)).map((call) => call.args);
  const onMainPage = (page) => page.waitForSelector('.main-layout');

  describe('onboarding', () => {
    it('creates an identity, shows and backs up the keys, stores the short id and lands on the main page', async () => {
      const { page, errors, context } = await onboarding({
        create_identity: { result: { nickname: 'Медведь', public_key: NEW_KEY, has_identity: true } },
        export_keys: { result: SECRET },
        save_settings: { result: null },
        copy_secret: { result: null },
      });
      await page.getByPlaceholder('Ваш никнейм').fill('   ');
      await page.getByRole('button', { name: 'Начать →' }).click();
      await page.getByText('Введите никнейм', { exact: true }).waitFor();
      assert.deepEqual(await calls(page, 'create_identity'), []);

      await page.getByPlaceholder('Ваш никнейм').fill('  Медведь ');
      await page.getByPlaceholder('Ваш никнейм').press('Enter');
      await page.getByText('Ваши ключи сгенерированы!').waitFor();
      assert.deepEqual(await argsOf(page, 'create_identity'), [{ nickname: 'Медведь', replaceStored: false }]);
      assert.equal(await page.getByTestId('own-public-key').textContent(), NEW_KEY);

      await page.getByPlaceholder('polarbear').fill('ab');
      await page.getByRole('button', { name: 'Сохранить' }).click();
      await page.getByText('3-10 символов: буквы, цифры, _').waitFor();
      await page.getByPlaceholder('polarbear').fill('polar_01');
      await page.getByRole('button', { name: 'Сохранить' }).click();
      await page.getByRole('button', { name: '✓', exact: true }).waitFor();
      const [saved] = await argsOf(page, 'save_settings');
      assert.equal(saved.settings.custom_id, 'polar_01');
      assert.equal(saved.settings.theme, 'system', 'the rest of the settings record is kept');

      await page.getByRole('button', { name: '📥 Скопировать приватный ключ' }).click();
      await page.getByText('✓ Скопировано в буфер').waitFor();
      // The private key goes to the desktop's clipboard through the native side only.
      assert.deepEqual(await argsOf(page, 'copy_secret'), [{ text: SECRET }]);
      await page.getByRole('button', { name: '🔲 QR для переноса на второе устройство' }).click();
      const qr = page.locator('.onboarding-qr img');
      await qr.waitFor();
      assert.match(await qr.getAttribute('src'), /^data:image\/png;base64,/);
      await page.screenshot({ path: join(screenshots, 'onboarding-keys-dark.png') });
      await page.getByRole('button', { name: '✕ Скрыть QR' }).click();
      await qr.waitFor({ state: 'detached' });

      await page.getByRole('button', { name: 'Готово ✓' }).click();
      await onMainPage(page);
      assert.equal(await page.locator('.own-nickname').textContent(), 'Медведь');
      await expectHealthy(page, errors);
      await context.close();
    });

    it('restores from a private key and shows the native error of a wrong one', async () => {
      const { page, errors, context } = await onboarding();
      await answerInTurn(page, 'import_keys', [
        { error: 'Key length mismatch' },
        { result: { nickname: 'Медведь', public_key: NEW_KEY, has_identity: true } },
      ]);
      await page.getByRole('button', { name: 'Восстановить из ключей' }).click();
      await page.getByRole('button', { name: 'Восстановить' }).click();
      await page.getByText('Вставьте приватный ключ').waitFor();
      await page.getByPlaceholder('Приватный ключ...').fill(' short ');
      await page.getByRole('button', { name: 'Восстановить' }).click();
      await page.getByText('Неверный ключ: Key length mismatch').waitFor();
      await page.getByPlaceholder('Приватный ключ...').fill(`\n${SECRET}\n`);
      await page.getByRole('button', { name: 'Восстановить' }).click();
      await onMainPage(page);
      assert.deepEqual(await argsOf(page, 'import_keys'), [{ encoded: 'short' }, { encoded: SECRET }]);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('signs in by e-mail when the device already holds the account key', async () => {
      const { page, errors, context } = await onboarding({
        server_email_login: { result: { token: 't', user: account } },
      });
      await page.getByRole('button', { name: 'Войти через email' }).click();
      await page.getByRole('button', { name: 'Войти' }).click();
      await page.getByText('Заполните все поля').waitFor();
      await page.getByPlaceholder('Email или имя пользователя').fill(' bear@example.org ');
      await page.getByPlaceholder('Пароль').fill(' secret ');
      // This device already holds the account's key pair.
      await answerInTurn(page, 'get_identity', [{ result: { nickname: 'Медведь', public_key: NEW_KEY, has_identity: true } }]);
      await page.getByPlaceholder('Пароль').press('Enter');
      await onMainPage(page);
      assert.deepEqual(await argsOf(page, 'server_email_login'), [{ emailOrUsername: 'bear@example.org', password: ' secret ' }]);
      assert.deepEqual(await argsOf(page, 'save_remembered_email'), [{ email: 'bear@example.org' }]);
      assert.deepEqual(await argsOf(page, 'import_keys'), []);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('asks for the private key after a sign-in on a device without the account key', async () => {
      const { page, errors, context } = await onboarding({
        server_email_login: { result: { token: 't', user: account } },
      });
      // The first key pasted belongs to someone else: the native side refuses it.
      await answerInTurn(page, 'import_keys', [
        { error: 'Key does not match the expected account' },
        { result: { nickname: 'Медведь', public_key: NEW_KEY, has_identity: true } },
      ]);
      await page.getByRole('button', { name: 'Войти через email' }).click();
      await page.getByPlaceholder('Email или имя пользователя').fill('bear');
      await page.getByPlaceholder('Пароль').fill('secret');
      await page.getByRole('button', { name: 'Войти' }).click();
      await page.getByText('Восстановление').waitFor();
      assert.equal(await page.getByText('На этом устройстве другой ключ. Заменить его?').count(), 0);
      await page.getByPlaceholder('Приватный ключ...').fill(WRONG_SECRET);
      await page.getByRole('button', { name: 'Восстановить' }).click();
      await page.getByText('Неверный ключ: это не ключ вашего аккаунта').waitFor();
      // Nothing was adopted, so nothing is there to replace.
      await page.getByPlaceholder('Приватный ключ...').fill(SECRET);
      await page.getByRole('button', { name: 'Восстановить' }).click();
      await onMainPage(page);
      assert.deepEqual(await argsOf(page, 'import_keys'), [
        { encoded: WRONG_SECRET, nickname: 'Медведь', expectedPublicKey: NEW_KEY },
        { encoded: SECRET, nickname: 'Медведь', expectedPublicKey: NEW_KEY },
      ]);
      assert.equal(await page.locator('.own-nickname').textContent(), 'Медведь');
      await expectHealthy(page, errors);
      await context.close();
    });

    it('replaces a different identity on the device only when the user confirms', async () => {
      const { page, errors, context } = await onboarding({
        server_email_login: { result: { totp_required: true, temp_token: 'tmp-1' } },
        server_totp_verify: { result: { token: 't', user: account } },
        import_keys: { result: { nickname: 'Медведь', public_key: NEW_KEY, has_identity: true } },
      });
      await page.getByRole('button', { name: 'Войти через email' }).click();
      await page.getByPlaceholder('Email или имя пользователя').fill('bear');
      await page.getByPlaceholder('Пароль').fill('secret');
      await page.getByRole('button', { name: 'Войти' }).click();
      await page.getByText('Двухфакторная аутентификация').waitFor();
      const code = page.getByPlaceholder('000000');
      await code.pressSequentially('12a3');
      assert.equal(await code.inputValue(), '123');
      assert.equal(await page.getByRole('button', { name: 'Подтвердить' }).isDisabled(), true);
      await page.getByRole('button', { name: '← Назад' }).click();
      assert.equal(await page.getByPlaceholder('Email или имя пользователя').inputValue(), 'bear', 'login fields kept');
      await page.getByRole('button', { name: 'Войти' }).click();
      await code.pressSequentially('123456');
      // Another identity is on this device.
      await answerInTurn(page, 'get_identity', [{ result: { nickname: 'Лиса', public_key: OTHER_KEY, has_identity: true } }]);
      await code.press('Enter');
      await page.getByText('Восстановление').waitFor();
      assert.deepEqual(await argsOf(page, 'server_totp_verify'), [{ tempToken: 'tmp-1', code: '123456' }]);
      assert.deepEqual(await argsOf(page, 'save_remembered_email'), []);
      await page.getByPlaceholder('Приватный ключ...').fill(SECRET);
      await page.getByRole('button', { name: 'Восстановить' }).click();
      await page.getByText('На этом устройстве другой ключ. Заменить его?').waitFor();
      await page.getByRole('button', { name: 'Отмена' }).click();
      assert.deepEqual(await calls(page, 'import_keys'), []);
      await page.getByRole('button', { name: 'Восстановить' }).click();
      await page.getByRole('button', { name: 'Заменить' }).click();
      await onMainPage(page);
      assert.deepEqual(await argsOf(page, 'import_keys'), [{ encoded: SECRET, nickname: 'Медведь', expectedPublicKey: NEW_KEY }]);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('shows a wrong TOTP code and a failed sign-in', async () => {
      const { page, context } = await onboarding({
        server_email_login: { result: { totp_required: true, temp_token: 'tmp-2' } },
        server_totp_verify: { error: 'invalid code' },
      });
      await page.getByRole('button', { name: 'Войти через email' }).click();
      await page.getByPlaceholder('Email или имя пользователя').fill('bear');
      await page.getByPlaceholder('Пароль').fill('secret');
      await page.getByRole('button', { name: 'Войти' }).click();
      await page.getByPlaceholder('000000').fill('654321');
      await page.getByRole('button', { name: 'Подтвердить' }).click();
      await page.getByText('Неверный код').waitFor();
      await context.close();

      const failing = await onboarding({ server_email_login: { error: 'connection refused' } });
      await failing.page.getByRole('button', { name: 'Войти через email' }).click();
      await failing.page.getByPlaceholder('Email или имя пользователя').fill('bear');
      await failing.page.getByPlaceholder('Пароль').fill('secret');
      await failing.page.getByRole('button', { name: 'Войти' }).click();
      await failing.page.getByText('Неверные данные или сервер недоступен').waitFor();
      await failing.context.close();
    });

    it('registers an account and shows the server error for a taken name, keeping the key pair', async () => {
      const { page, errors, context } = await onboarding({
        create_identity: { result: { nickname: 'bear', public_key: NEW_KEY, has_identity: true } },
        server_email_register: { result: { error: 'Username already taken' } },
      });
      await page.getByRole('button', { name: 'Зарегистрироваться' }).click();
      await page.getByText('Создайте аккаунт с email-адресом').waitFor();
      await page.getByPlaceholder('Email', { exact: true }).fill(' bear@example.org ');
      await page.getByPlaceholder('Имя пользователя').fill(' bear ');
      await page.getByPlaceholder('Пароль (минимум 8 символов)').fill('short');
      await page.getByPlaceholder('Пароль (минимум 8 символов)').press('Enter');
      await page.getByText('Username already taken').waitFor();
      assert.deepEqual(await argsOf(page, 'create_identity'), [{ nickname: 'bear' }]);
      assert.deepEqual(await argsOf(page, 'server_email_register'), [
        { pk: NEW_KEY, email: 'bear@example.org', username: 'bear', password: 'short' },
      ]);
      assert.deepEqual(await calls(page, 'sign_out'), [], 'the new key pair stays');
      await page.screenshot({ path: join(screenshots, 'onboarding-register-error-dark.png') });
      await expectHealthy(page, errors);
      await context.close();
    });

    it('registers an account and goes on to the keys', async () => {
      const { page, context } = await onboarding({
        create_identity: { result: { nickname: 'bear', public_key: NEW_KEY, has_identity: true } },
        server_email_register: { result: { token: 't', user: { nickname: 'bear', public_key: NEW_KEY } } },
        export_keys: { result: SECRET },
      });
      await page.getByRole('button', { name: 'Зарегистрироваться' }).click();
      await page.getByPlaceholder('Email', { exact: true }).fill('bear@example.org');
      await page.getByPlaceholder('Имя пользователя').fill('bear');
      await page.getByPlaceholder('Пароль (минимум 8 символов)').fill('longenough');
      await page.getByRole('button', { name: 'Зарегистрироваться' }).click();
      await page.getByText('Ваши ключи сгенерированы!').waitFor();
      assert.deepEqual(await argsOf(page, 'save_remembered_email'), [{ email: 'bear@example.org' }]);
      await context.close();
    });

    for (const colorScheme of ['dark', 'light']) {
      it(`draws the card in the ${colorScheme} theme`, async () => {
        const { page, errors, context } = await onboarding({}, { colorScheme });
        const card = await page.locator('.onboarding-card').boundingBox();
        assert.equal(Math.round(card.width), 380);
        assert.equal(await page.getByText('ЛУМОРА', { exact: true }).count(), 1);
        await page.screenshot({ path: join(screenshots, `onboarding-${colorScheme}.png`) });
        await expectHealthy(page, errors);
        await context.close();
      });
    }
  });
}
