// Public channels, the support desk, stickers, the store page, gift toasts and
// link-preview cards in Chromium with the stand-in bridge.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { contact, storedMessage as message } from './records.mjs';

const ME = 'BearKey111';
const PEER = 'Peer7';
// The build under test is told this store origin (run.mjs).
const STORE = 'https://store.example';

const channel = (id, fields = {}) => ({
  id,
  owner_pk: 'Owner1',
  owner_nickname: 'Хозяин',
  name: `Канал ${id}`,
  description: '',
  avatar_url: '',
  subscriber_count: 0,
  is_verified: false,
  is_subscribed: false,
  is_owner: false,
  created_at: '2026-03-01T10:00:00Z',
  ...fields,
});

const post = (id, fields = {}) => ({
  id,
  channel_id: 'c1',
  channel_name: 'Канал c1',
  author_pk: 'Owner1',
  content: `запись ${id}`,
  content_type: 'text',
  view_count: 0,
  created_at: '2026-03-01T10:00:00Z',
  ...fields,
});

const sticker = (id, sort_order) => ({ id, pack_id: 'space', file_url: `${STORE}/${id}.png`, emoji: '🚀', sort_order });
const pack = (id, fields = {}) => ({
  id,
  name: `Набор ${id}`,
  description: 'описание',
  cover_url: '',
  price: 40,
  is_free: false,
  is_active: true,
  stickers: [sticker(`${id}-2`, 2), sticker(`${id}-1`, 1)],
  is_purchased: false,
  ...fields,
});

const storeListing = (owned) => ({
  sticker_packs: [pack('space', { is_purchased: owned })],
  gifts: [{ id: 'rose', name: 'Роза', description: 'живая', image_url: '', price: 15, is_active: true }],
  my_sticker_packs: owned ? [pack('space', { is_purchased: true })] : [],
});

const onlyFirstPost = [post('p1', { channel_id: 'c3' })];

export function channelFixtures() {
  return {
    server_get_channels: {
      cases: [
        {
          args: { search: '' },
          result: [
            channel('c1', { name: 'Лесные вести', is_subscribed: true, subscriber_count: 4 }),
            channel('c2', { name: 'Мой блог', is_owner: true }),
            channel('c3', { name: 'Горные тропы' }),
          ],
        },
        {
          args: { search: 'г' },
          result: [channel('c2', { name: 'Мой блог', is_owner: true }), channel('c3', { name: 'Горные тропы' })],
          delayMs: 400,
        },
        { args: { search: 'го' }, result: [channel('c3', { name: 'Горные тропы' })] },
      ],
    },
    server_get_channel_posts: { result: onlyFirstPost },
    server_subscribe_channel: { result: null },
    server_create_channel: { result: channel('c9', { name: 'Новый канал', is_owner: true }) },
    server_post_channel: { result: post('p9', { channel_id: 'c9', content: '**Первая** запись' }) },
  };
}

export default function registerChannelsStoreSuites({ openPage, calls, expectHealthy, dispatchUntilShown, screenshots }) {
  describe('channels in the browser', () => {
    it('lists mine and all, keeps the newest search and lets a visitor subscribe', async () => {
      const { page, errors, context } = await openPage({ fixtures: channelFixtures() });
      await page.getByRole('tab', { name: 'Каналы' }).click();
      await page.getByRole('tab', { name: 'Мои (2)' }).waitFor();
      await page.getByRole('tab', { name: 'Все' }).click();
      // The answer for "г" comes after the one for "го" and is dropped.
      await page.getByPlaceholder('Поиск каналов...').pressSequentially('го');
      await page.waitForTimeout(600);
      assert.deepEqual(await page.locator('.channel-row-name').allTextContents(), ['Горные тропы']);
      assert.deepEqual(
        (await calls(page, 'server_get_channels')).map((c) => c.args.search),
        ['', 'г', 'го'],
      );
      await page.locator('.channel-row', { hasText: 'Горные тропы' }).click();
      await page.locator('.channel-post', { hasText: 'запись p1' }).waitFor();
      assert.equal(await page.getByText('⚙ Настройки').count(), 0);
      assert.equal(await page.locator('.channel-composer').count(), 0);
      await page.getByRole('button', { name: 'Подписаться' }).click();
      await page.getByRole('button', { name: 'Отписаться' }).waitFor();
      assert.equal(await page.locator('.channel-header-count').textContent(), '1 подписчик');
      assert.equal(await page.locator('.channel-row.active .channel-row-meta').textContent(), '1 подп.');
      assert.deepEqual(
        (await calls(page, 'server_subscribe_channel')).map((c) => c.args),
        [{ channelId: 'c3' }],
      );
      await page.screenshot({ path: join(screenshots, 'channel-visitor.png') });
      await expectHealthy(page, errors);
      await context.close();
    });

    it('creates a channel, opens it and publishes the owner’s post first', async () => {
      const { page, errors, context } = await openPage({ fixtures: channelFixtures() });
      await page.getByRole('tab', { name: 'Каналы' }).click();
      await page.getByTitle('Создать канал').click();
      const dialog = page.getByRole('dialog', { name: 'Создать канал' });
      await dialog.getByRole('button', { name: 'Создать' }).click();
      await dialog.getByText('Введите название').waitFor();
      await dialog.getByPlaceholder('Название канала').fill('  Новый канал ');
      await dialog.getByPlaceholder('Описание канала (необязательно)').fill('о лесе');
      await dialog.getByRole('button', { name: 'Создать' }).click();
      await dialog.waitFor({ state: 'detached' });
      assert.deepEqual(
        (await calls(page, 'server_create_channel')).map((c) => c.args),
        [{ name: 'Новый канал', description: 'о лесе', avatarUrl: '' }],
      );
      await page.locator('.channel-header-name', { hasText: 'Новый канал' }).waitFor();
      const composer = page.getByPlaceholder(/Написать запись/);
      await composer.fill('**Первая** запись');
      await composer.press('Enter');
      await page.locator('.channel-post strong', { hasText: 'Первая' }).waitFor();
      assert.equal(await page.locator('.channel-post').first().locator('strong').textContent(), 'Первая');
      assert.equal(await composer.inputValue(), '');
      await page.screenshot({ path: join(screenshots, 'channel-owner.png') });
      await expectHealthy(page, errors);
      await context.close();
    });
  });

  describe('the support desk in the browser', () => {
    it('polls the history, lights the dot for a reply while hidden and keeps a failed message', async () => {
      const ticket = { id: 1, message: 'Не приходят сообщения', created_at: '2026-03-01T10:00:00Z', status: 'open', replies: [] };
      const { page, errors, context } = await openPage({
        fixtures: {
          ...channelFixtures(),
          get_support_history: { result: [ticket] },
          send_support_message: { error: 'Not authenticated' },
        },
      });
      await page.locator('.support-row', { hasText: 'Поддержка' }).click();
      await page.locator('.support-row-item.mine', { hasText: 'Не приходят сообщения' }).waitFor();
      assert.equal(await page.locator('.support-chip').textContent(), 'Открыт');

      const input = page.getByPlaceholder('Напишите сообщение…');
      await input.fill('Ещё вопрос');
      await input.press('Enter');
      await page.getByText('Не удалось отправить. Проверьте подключение.').waitFor();
      assert.equal(await input.inputValue(), 'Ещё вопрос');

      // Another view in front; the desk answers meanwhile.
      await page.getByRole('tab', { name: 'Каналы' }).click();
      await page.locator('.channel-row', { hasText: 'Лесные вести' }).click();
      await page.locator('.channel-view').waitFor();
      await page.evaluate(() => {
        window.__fixtures.get_support_history = {
          result: [
            {
              id: 1,
              message: 'Не приходят сообщения',
              created_at: '2026-03-01T10:00:00Z',
              status: 'in_progress',
              replies: [{ id: 'r1', message: 'Смотрим', created_at: '2026-03-01T10:05:00Z' }],
            },
          ],
        };
      });
      await page.getByRole('tab', { name: 'Контакты' }).click();
      await page.getByTestId('support-unread').waitFor({ timeout: 10_000 });
      assert.equal(await page.getByTestId('rail-support-dot').count(), 1);
      await page.locator('.support-row', { hasText: 'Поддержка' }).click();
      await page.locator('.support-row-item.theirs', { hasText: 'Смотрим' }).waitFor();
      assert.equal(await page.getByTestId('support-unread').count(), 0);
      await page.screenshot({ path: join(screenshots, 'support-pane.png') });
      await expectHealthy(page, errors);
      await context.close();
    });
  });

  describe('stickers, the store and gifts in the browser', () => {
    const chatFixtures = (owned) => ({
      get_contacts: { result: [contact(PEER, 'Лиса')] },
      get_messages: {
        result: [
          // A sticker message keeps its picture's address as its content.
          message(1, { content_type: 'sticker', content: `${STORE}/space-1.png`, plaintext: null }),
          message(2, { content_type: 'sticker', content: 'https://tracker.example/s.png', plaintext: null }),
        ],
      },
      mark_read: { result: null },
      get_reactions: { result: [] },
      send_typing: { result: null },
      server_get_store: { result: storeListing(owned) },
      send_sticker: { result: 3 },
    });

    it('shows only the store’s stickers of a peer, and sends one from the picker', async () => {
      const { page, errors, context } = await openPage({ path: '/index.html?chat=7', fixtures: chatFixtures(true) });
      await page.locator('[data-message-id="1"] img[alt=sticker]').waitFor({ state: 'attached' });
      assert.equal(await page.locator('[data-message-id="2"] img').count(), 0);
      assert.match(await page.locator('[data-message-id="2"] .sticker-placeholder').textContent(), /tracker\.example/);
      await page.getByTitle('Стикеры').click();
      const picker = page.getByTestId('sticker-picker');
      await picker.locator('[data-sticker]').first().waitFor();
      assert.deepEqual(await picker.locator('[data-sticker]').evaluateAll((cells) => cells.map((cell) => cell.dataset.sticker)), [
        'space-1',
        'space-2',
      ]);
      await picker.locator('[data-sticker=space-2]').click();
      await picker.waitFor({ state: 'detached' });
      assert.deepEqual(
        (await calls(page, 'send_sticker')).map((c) => c.args),
        [{ recipientPk: PEER, stickerId: 'space-2', stickerUrl: `${STORE}/space-2.png` }],
      );
      await expectHealthy(page, errors);
      await context.close();
    });

    it('buys a pack on the store page and sends a gift to a contact', async () => {
      const { page, errors, context } = await openPage({
        fixtures: {
          ...chatFixtures(false),
          server_buy: {
            result: { id: 'pay-1', status: 'completed', amount: 40, currency: 'RUB', type: 'sticker_pack', item_id: 'space' },
          },
          server_send_gift: { result: null },
        },
      });
      await page.getByTitle('Магазин').click();
      await page.getByRole('button', { name: '40 ₽' }).click();
      await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.cmd === 'server_buy'));
      assert.deepEqual(
        (await calls(page, 'server_buy')).map((c) => c.args),
        [{ itemType: 'sticker_pack', itemId: 'space' }],
      );
      await page.getByRole('tab', { name: 'Подарки' }).click();
      await page.getByRole('button', { name: 'Подарить · 15 ₽' }).click();
      const dialog = page.getByRole('dialog', { name: 'Подарить' });
      await dialog.locator('select').selectOption(PEER);
      await dialog.getByPlaceholder('Сообщение (необязательно)').fill('С весной');
      await dialog.getByRole('button', { name: 'Отправить' }).click();
      await dialog.waitFor({ state: 'detached' });
      assert.deepEqual(
        (await calls(page, 'server_send_gift')).map((c) => c.args),
        [{ giftId: 'rose', toPk: PEER, message: 'С весной' }],
      );
      await page.screenshot({ path: join(screenshots, 'store-page.png') });
      await expectHealthy(page, errors);
      await context.close();
    });

    it('names a gift’s sender from the contact list and ignores one relayed by a stranger', async () => {
      const { page, errors, context } = await openPage({ fixtures: { get_contacts: { result: [contact(PEER, 'Лиса')] } } });
      await page.locator(`[data-contact="${PEER}"]`).waitFor();
      await page.evaluate(() =>
        window.__lumoraDispatchEvent('gift-received', {
          type: 'gift',
          sender_pk: 'Stranger',
          gift_name: 'Роза',
          from_name: 'Лиса',
        }),
      );
      await dispatchUntilShown(page, {
        event: 'gift-received',
        payload: { gift_name: 'Торт', from_pk: PEER, from_name: 'Самозванец', message: 'ура' },
        selector: '[role=status]',
        text: 'От Лиса: ура',
      });
      assert.equal(await page.getByText('Подарок: Роза').count(), 0);
      await expectHealthy(page, errors);
      await context.close();
    });
  });

  describe('link-preview cards in the browser', () => {
    it('shows the own card at once and a received one after the click, asking once per address', async () => {
      const link = 'https://news.example/article';
      const { page, errors, context } = await openPage({
        path: '/index.html?chat=7',
        fixtures: {
          get_contacts: { result: [contact(PEER, 'Лиса')] },
          get_messages: {
            result: [
              message(1, { sender_key: ME, plaintext: `моя ссылка ${link}` }),
              message(2, { plaintext: 'чужая https://other.example/x' }),
              message(3, { plaintext: `и снова ${link}` }),
            ],
          },
          mark_read: { result: null },
          get_reactions: { result: [] },
          send_typing: { result: null },
          fetch_link_preview: {
            cases: [
              {
                args: { url: link },
                result: { url: link, title: 'Новости', description: 'Главное', image: null, site_name: 'Вести' },
              },
              {
                args: { url: 'https://other.example/x' },
                result: { url: 'https://other.example/x', title: 'Чужая', description: null, image: null, site_name: null },
              },
            ],
          },
        },
      });
      await page.locator('[data-message-id="1"] .link-preview-card', { hasText: 'Новости' }).waitFor();
      // The same address in a received message shows the card from the cache.
      await page.locator('[data-message-id="3"] .link-preview-card', { hasText: 'Главное' }).waitFor();
      const other = page.locator('[data-message-id="2"]');
      assert.equal(await other.locator('.link-preview-card').count(), 0);
      await other.getByRole('button', { name: 'Показать превью' }).click();
      await other.locator('.link-preview-card', { hasText: 'Чужая' }).waitFor();
      assert.deepEqual(
        (await calls(page, 'fetch_link_preview')).map((c) => c.args.url),
        [link, 'https://other.example/x'],
      );
      await page.screenshot({ path: join(screenshots, 'link-preview.png') });
      await expectHealthy(page, errors);
      await context.close();
    });
  });
}
