// The settings page and the update dialog against the stand-in bridge: the
// commands each section invokes and what the page shows of their answers.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';

const OWN = '3WAjyrF65J4mLUm4eaPKtwYRiqT6t1N3WhAwwheyZpw3';
const SECRET = '8WAca8hqqN3XfBGcvgX8mTEKTUQyVAHUNRtyCcbkPo3y';
const settingsRecord = {
  nickname: 'Медведь',
  public_key: OWN,
  status: 'online',
  status_text: '',
  lan_enabled: true,
  notify_sounds: true,
  theme: 'light',
  avatar_data: '',
  custom_id: 'bear',
  auto_response: '',
  history_enabled: true,
  allow_list: '',
  deny_list: '',
  invisible_list: '',
  ignore_list: '',
  away_message: '',
  dnd_message: '',
  theme_skin: 'terminal',
};
const sessions = [
  { token: 'bearer-of-this-device', current: true, user_agent: 'Lumora/2.24.0', created_at: 1_700_000_000 },
  { token: 'bearer-of-the-laptop', current: false, user_agent: 'Lumora/2.23.0', created_at: 1_600_000_000 },
];

export default function registerSettingsSuites({ openPage, calls, expectHealthy, baseFixtures, screenshots }) {
  const argsOf = async (page, cmd) => (await calls(page, cmd)).map((call) => call.args);
  const settingsFixtures = {
    get_identity: { result: { nickname: 'Медведь', public_key: OWN, has_identity: true } },
    get_settings: { result: settingsRecord },
    save_settings: { result: null },
    server_update_profile: { result: null },
    export_keys: { result: SECRET },
    'plugin:app|version': { result: '2.24.0' },
    server_totp_status: { result: { enabled: false } },
    server_totp_setup: { result: { otp_auth: 'otpauth://totp/Lumora:bear?secret=JBSWY3DPEHPK3PXP', secret: 'JBSWY3DPEHPK3PXP' } },
    server_list_sessions: { result: sessions },
    'plugin:updater|check': { result: null },
  };

  describe('settings page', () => {
    it('opens from the sidebar, saves the profile and applies the theme at once', async () => {
      const { page, errors, context } = await openPage({ colorScheme: 'light', fixtures: settingsFixtures });
      await page.locator('header button[title="Настройки"]').click();
      await page.getByText('Мой профиль').waitFor();
      await page.locator('.settings-about', { hasText: 'ЛУМОРА v2.24.0' }).waitFor();
      assert.deepEqual(await calls(page, 'export_keys'), []);
      assert.equal(await page.locator('#settings-nickname').inputValue(), 'Медведь');

      await page.locator('#settings-nickname').fill('Белый медведь');
      await page.getByRole('button', { name: 'Сохранить' }).first().click();
      await page.getByText('✓ Сохранено').first().waitFor();
      const [saved] = await argsOf(page, 'save_settings');
      assert.equal(saved.settings.nickname, 'Белый медведь');
      assert.equal(saved.settings.custom_id, 'bear');
      assert.deepEqual(await argsOf(page, 'server_update_profile'), [
        { nickname: 'Белый медведь', avatarUrl: null, statusText: null, customId: 'bear' },
      ]);

      await page.getByText(/Расширенные настройки/).click();
      await page.getByRole('button', { name: 'Тёмная' }).click();
      assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
      await page.locator('.settings-skin', { hasText: 'Matrix' }).click();
      assert.equal(await page.getAttribute('html', 'data-theme-skin'), 'matrix');
      await page.locator('#settings-short-id').fill('a-b');
      await page.getByText('Только буквы, цифры и _').waitFor();
      await page.screenshot({ path: join(screenshots, 'settings-advanced.png'), fullPage: true });

      await page.getByRole('button', { name: '🔲 Показать QR для переноса' }).click();
      await page.locator('.settings-key-qr').waitFor();
      assert.equal((await page.content()).includes(SECRET), false);
      await page.getByRole('button', { name: '✕ Скрыть QR' }).click();
      assert.equal(await page.locator('.settings-key-qr').count(), 0);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('sets up two-factor authentication, lists sessions without tokens and shows the contact card', async () => {
      const { page, errors, context } = await openPage({ fixtures: settingsFixtures });
      await page.locator('header button[title="Настройки"]').click();
      await page.getByRole('button', { name: 'Настроить 2FA' }).click();
      await page.getByText('JBSWY3DPEHPK3PXP').waitFor();
      await page.locator('.settings-totp-qr').waitFor();
      await page.getByRole('button', { name: 'Отмена' }).click();
      assert.equal(await page.getByText('JBSWY3DPEHPK3PXP').count(), 0);

      await page.getByRole('button', { name: 'Показать сессии' }).click();
      await page.getByText('текущая').waitFor();
      assert.equal(await page.locator('.settings-session').count(), 2);
      assert.equal((await page.content()).includes('bearer-of'), false);

      await page.getByRole('button', { name: '📲 Мой QR-код / Поделиться' }).click();
      await page.locator('.my-contact-qr').waitFor();
      await page.getByText('@bear', { exact: true }).waitFor();
      await page.screenshot({ path: join(screenshots, 'settings-contact-card.png') });
      await page.locator('.my-contact-overlay').click({ position: { x: 10, y: 300 } });
      assert.equal(await page.locator('.my-contact-card').count(), 0);
      await expectHealthy(page, errors);
      await context.close();
    });
  });

  describe('update dialog', () => {
    it('shows a found update with its progress to 99 % before the end', async () => {
      const { page, errors, context } = await openPage({
        fixtures: {
          'plugin:updater|check': { result: { version: '2.25.0', body: '', date: '2026-12-01', installable: true } },
          'plugin:updater|download_and_install': { result: null, delayMs: 60_000 },
          set_tray_update_badge: { result: null },
        },
      });
      await page.getByText('Доступно обновление').waitFor();
      await page.getByText('Новая версия готова к установке.').waitFor();
      await page.getByRole('button', { name: 'Установить' }).click();
      await page.getByText('Загрузка… 0%').waitFor();
      await page.evaluate(() => {
        window.__lumoraDispatchEvent('updater-download-progress', { event: 'Started', data: { contentLength: 1000 } });
        window.__lumoraDispatchEvent('updater-download-progress', { event: 'Progress', data: { chunkLength: 1000 } });
      });
      await page.getByText('Загрузка… 99%').waitFor();
      assert.equal(await page.getByRole('button', { name: 'Позже' }).isDisabled(), true);
      await page.screenshot({ path: join(screenshots, 'update-dialog.png') });
      assert.deepEqual(await argsOf(page, 'set_tray_update_badge'), [{ version: '2.25.0' }]);
      await expectHealthy(page, errors);
      await context.close();
    });
  });
}
