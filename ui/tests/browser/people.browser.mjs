// The search over every chat, the keyboard help, the contact menu and profile,
// group creation and the chat tabs, against the stand-in bridge.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { chat, contact } from './records.mjs';

const OWN = '3WAjyrF65J4mLUm4eaPKtwYRiqT6t1N3WhAwwheyZpw3';
const FOX = '61AgGzUTxL49Vq1qndTKfL6XZgVRencBdHD5DZtbet8N';
const WOLF = '8WAca8hqqN3XfBGcvgX8mTEKTUQyVAHUNRtyCcbkPo3y';
const OWL = 'G1ARTWkfEhddTTmNyBvzHPWzwpYSfbciDFpybL5sAHPp';

const message = (id, chat_id, plaintext, fields = {}) => ({
  id,
  chat_id,
  sender_key: FOX,
  content: plaintext,
  content_type: 'text',
  timestamp: 1_700_000_000 + id,
  status: 'delivered',
  reply_to: null,
  edited_at: null,
  is_deleted: 0,
  plaintext,
  ...fields,
});

const contacts = [contact(FOX, 'Лиса', { status: 'online' }), contact(WOLF, 'Волк', { status: 'away' }), contact(OWL, 'Сова')];
const chats = [
  chat(7, { peer_key: FOX, last_message: 'Встреча у старого дуба' }),
  chat(8, { peer_key: WOLF, last_message: '📎' }),
  chat(9, { chat_type: 'group', group_id: 'grp-council', group_name: 'Лесной совет', last_message: 'Собрание' }),
];
const leaf = JSON.stringify({ file_name: 'Дубовый лист.png', mime_type: 'image/png', data: 'ZHViZHViZHVi' });

const fixtures = {
  get_identity: { result: { nickname: 'Медведь', public_key: OWN, has_identity: true } },
  get_contacts: { result: contacts },
  get_chats: { result: chats },
  get_messages: {
    result: [],
    cases: [
      { args: { chatId: 7 }, result: [message(71, 7, 'Встреча у старого дуба'), message(72, 7, 'До вечера')] },
      { args: { chatId: 8 }, result: [message(81, 8, leaf, { content_type: 'image', sender_key: WOLF })] },
      { args: { chatId: 9 }, result: [message(91, 9, 'Собрание в полночь', { sender_key: OWN })] },
    ],
  },
  get_reactions: { result: [] },
  get_group_members: { result: [] },
  mark_read: { result: null },
  get_safety_number: { result: '37192 44810 90311 27465 11093 88201' },
  get_stealth_list: { result: [] },
  add_stealth: { result: null },
  update_contact: { result: null },
  create_group: { result: 'grp-new' },
  send_typing: { result: null },
};

export default function registerPeopleSuites({ openPage, calls, expectHealthy, screenshots }) {
  const mainPage = async () => {
    const opened = await openPage({ fixtures });
    await opened.page.locator('[data-contact]').first().waitFor();
    return opened;
  };
  const argsOf = async (page, cmd) => (await calls(page, cmd)).map((call) => call.args);
  const setFixture = (page, cmd, result) =>
    page.evaluate(([name, value]) => (window.__fixtures[name] = { result: value }), [cmd, result]);

  describe('search over every chat and the keyboard help', () => {
    it('finds a word in texts and file names of every chat and opens the chat of a hit', async () => {
      const { page, errors, context } = await mainPage();
      await page.keyboard.press('Control+Shift+KeyF');
      const input = page.getByPlaceholder('Поиск по всем чатам (мин. 2 символа)...');
      await input.fill('ДУБ');
      const results = page.locator('.global-search-result');
      await results.nth(1).waitFor();
      assert.deepEqual(await page.locator('.global-search-chat').allTextContents(), ['Лиса', 'Волк']);
      assert.deepEqual(await page.locator('.global-search-excerpt').allTextContents(), [
        '…Встреча у старого дуба…',
        '…📎 Дубовый лист.png…',
      ]);
      await page.screenshot({ path: join(screenshots, 'global-search.png') });
      await results.nth(1).click();
      await page.locator('.chat-title', { hasText: 'Волк' }).waitFor();
      assert.equal(await page.locator('.global-search-panel').count(), 0);
      await page.keyboard.press('Control+Shift+KeyF');
      await input.fill('нет такого слова');
      await page.getByText('Ничего не найдено').waitFor();
      await input.press('Escape');
      assert.equal(await page.locator('.global-search-panel').count(), 0);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('lists every shortcut the window binds and closes on Esc', async () => {
      const { page, errors, context } = await mainPage();
      await page.keyboard.press('Control+Slash');
      await page.getByText('⌨️ Горячие клавиши').waitFor();
      const descriptions = await page.locator('.hotkey-help-description').allTextContents();
      for (const wanted of [
        'Поиск по всем чатам',
        'Фокус поиска',
        'Эта справка',
        'Вернуть закрытую вкладку',
        'Отправить сообщение',
      ]) {
        assert.ok(descriptions.includes(wanted), wanted);
      }
      await page.screenshot({ path: join(screenshots, 'hotkey-help.png') });
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('.hotkey-help-panel').count(), 0);
      await expectHealthy(page, errors);
      await context.close();
    });
  });

  describe('contact menu and profile', () => {
    it('edits reach the native commands, and a blocked contact leaves the list at the reload', async () => {
      const { page, errors, context } = await mainPage();
      await page.locator(`[data-contact="${FOX}"]`).click({ button: 'right' });
      await page.getByRole('menuitem', { name: 'Профиль' }).click();
      await page.getByText('Профиль контакта').waitFor();
      await page.getByText('37192 44810 90311 27465 11093 88201').waitFor();
      await page.getByPlaceholder('Лиса').fill('  Рыжая  ');
      await page.getByPlaceholder('Личные заметки о контакте...').fill('живёт у дуба');
      await page.locator('.profile-switch-row', { hasText: '👁 Режим невидимки' }).click();
      await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.cmd === 'add_stealth'));
      await page.locator('.profile-switch-row', { hasText: '🚫 Заблокировать' }).click();
      await page.screenshot({ path: join(screenshots, 'contact-profile.png') });
      await setFixture(page, 'get_contacts', contacts.slice(1));
      await page.getByRole('button', { name: 'Сохранить' }).click();
      await page.getByText('✓ Сохранено').waitFor();
      assert.deepEqual(await argsOf(page, 'add_stealth'), [{ pk: FOX }]);
      assert.deepEqual(await argsOf(page, 'update_contact'), [
        { publicKey: FOX, alias: 'Рыжая', notes: 'живёт у дуба', isFavorite: false, isBlocked: true },
      ]);
      // The card stays open with its values; the sidebar no longer lists the blocked contact.
      assert.equal(await page.locator(`[data-contact="${FOX}"]`).count(), 0);
      assert.equal(await page.getByPlaceholder('Лиса').inputValue(), '  Рыжая  ');
      await expectHealthy(page, errors);
      await context.close();
    });
  });

  describe('group creation', () => {
    it('creates a group of three, which is in the list when the dialog says so', async () => {
      const { page, errors, context } = await mainPage();
      await page.getByRole('button', { name: '+ Группа' }).click();
      await page.getByPlaceholder('Например: Рабочая группа').fill('Дозор');
      for (const key of [OWL, FOX, WOLF]) await page.locator(`[data-member="${key}"]`).click();
      await page.getByText('Участники (3 выбрано)').waitFor();
      await page.screenshot({ path: join(screenshots, 'create-group.png') });
      await setFixture(page, 'get_chats', [...chats, chat(10, { chat_type: 'group', group_id: 'grp-new', group_name: 'Дозор' })]);
      await page.getByRole('button', { name: 'Создать', exact: true }).click();
      await page.getByText('✅ Группа создана!').waitFor();
      assert.equal(await page.locator('[data-group="10"] .row-name').textContent(), 'Дозор');
      assert.deepEqual(await argsOf(page, 'create_group'), [{ name: 'Дозор', memberPks: [OWL, FOX, WOLF] }]);
      await page.locator('[role=dialog][aria-label="Создать группу"]').waitFor({ state: 'detached' });
      await expectHealthy(page, errors);
      await context.close();
    });
  });

  describe('chat tabs', () => {
    it('shows a tab per open chat, closes one, and starts without tabs after a restart', async () => {
      const { page, errors, context } = await mainPage();
      await page.locator(`[data-contact="${FOX}"]`).click();
      assert.equal(await page.locator('.chat-tab-bar').count(), 0, 'one open chat shows no bar');
      await page.locator(`[data-contact="${WOLF}"]`).click();
      await page.locator('[data-group="9"]').click();
      await page.locator('[data-tab="9"][aria-selected=true]').waitFor();
      assert.deepEqual(await page.locator('.chat-tab-name').allTextContents(), ['Лиса', 'Волк', 'Лесной совет']);
      await page.screenshot({ path: join(screenshots, 'chat-tabs.png') });
      await page.locator('[data-tab="7"]').click();
      await page.locator('.chat-title', { hasText: 'Лиса' }).waitFor();
      await page.locator('[data-tab="7"] button[title="Закрыть"]').click();
      await page.locator('.chat-title', { hasText: 'Лесной совет' }).waitFor();
      await page.reload();
      await page.locator('[data-contact]').first().waitFor();
      assert.equal(await page.locator('.chat-tab-bar').count(), 0);
      assert.equal(await page.locator('.chat-view').count(), 0);
      await expectHealthy(page, errors);
      await context.close();
    });
  });
}
