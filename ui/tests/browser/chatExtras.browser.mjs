// The chat's extras in Chromium with the stand-in bridge: polls, the pinned bar,
// the media gallery, forwarding and the file transfer window.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { storedMessage as message } from './records.mjs';

const ME = 'BearKey111';
const PEER = 'Peer7';
const PICTURE = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

const poll = (fields) => ({
  id: 'p1',
  question: 'Когда встречаемся?',
  options: [
    { text: 'сейчас', vote_count: 1 },
    { text: 'потом', vote_count: 0 },
    { text: 'никогда', vote_count: 2 },
  ],
  total_votes: 3,
  my_votes: [],
  is_multiple: false,
  is_anonymous: true,
  is_closed: false,
  ...fields,
});

const contact = (public_key, nickname) => ({
  id: 1,
  public_key,
  nickname,
  local_alias: null,
  status: 'online',
  status_text: null,
  last_seen: null,
  notes: null,
  is_blocked: false,
  is_favorite: false,
  added_at: 1,
  verified: true,
  avatar_data: null,
  local_folder: null,
});

const pictureRecord = JSON.stringify({ data: PICTURE, file_name: 'кот.png', mime_type: 'image/png' });

function fixtures() {
  return {
    get_contacts: { result: [contact(PEER, 'Лиса'), contact('Peer9', 'Ёж')] },
    get_messages: {
      result: [
        message(1, { sender_key: ME, plaintext: 'моё закрепляемое' }),
        message(2, { content_type: 'image', plaintext: pictureRecord }),
        message(3, {
          content_type: 'file',
          plaintext: JSON.stringify({ data: 'A'.repeat(1368), file_name: 'отчёт.pdf', mime_type: 'application/pdf' }),
        }),
        message(4, { content_type: 'poll', sender_key: ME, plaintext: JSON.stringify(poll({})) }),
        message(5, { sender_key: ME, plaintext: 'не отправлено' }),
      ],
    },
    mark_read: { result: null },
    get_reactions: { result: [] },
    send_typing: { result: null },
    get_pinnable_messages: { result: [1] },
    server_pin_message: { result: null },
    server_unpin_message: { result: null },
    server_vote_poll: {
      result: poll({
        my_votes: [1],
        total_votes: 4,
        options: [
          { text: 'сейчас', vote_count: 1 },
          { text: 'потом', vote_count: 1 },
          { text: 'никогда', vote_count: 2 },
        ],
      }),
    },
    server_create_poll: { result: poll({ id: 'p2' }) },
    send_file: { result: 300 },
    send_message: { result: 301 },
  };
}

export default function registerChatExtrasSuites({ openPage, calls, expectHealthy, screenshots }) {
  const row = (page, id) => page.locator(`[data-message-id="${id}"]`);
  const openChat = async (extra = {}) => {
    const opened = await openPage({ path: '/index.html?chat=7', fixtures: { ...fixtures(), ...extra } });
    await opened.page.locator('.poll-bubble').waitFor();
    return opened;
  };
  const menuOf = async (page, id) => {
    await row(page, id).locator('.chat-bubble').click({ button: 'right' });
    return page.getByRole('menu');
  };

  describe('polls in the browser', () => {
    it('shows a poll without shares until the vote, then the answered record', async () => {
      const { page, errors, context } = await openChat();
      const bubble = page.locator('.poll-bubble');
      assert.equal(await bubble.locator('.poll-share').count(), 0);
      assert.equal(await bubble.locator('.poll-footer').textContent(), '3 голоса · Анонимный');
      const vote = bubble.getByRole('button', { name: 'Проголосовать' });
      assert.equal(await vote.isDisabled(), true);
      await bubble.locator('.poll-option', { hasText: 'сейчас' }).click();
      await bubble.locator('.poll-option', { hasText: 'потом' }).click();
      await vote.click();
      await bubble.locator('.poll-share').first().waitFor();
      assert.deepEqual(
        (await calls(page, 'server_vote_poll')).map((c) => c.args),
        [{ pollId: 'p1', optionIndices: [1] }],
      );
      assert.deepEqual(await bubble.locator('.poll-share').allTextContents(), ['25%', '25%', '50%']);
      assert.equal(await bubble.locator('.poll-option', { hasText: '✓ потом' }).count(), 1);
      assert.equal(await bubble.getByRole('button', { name: 'Проголосовать' }).count(), 0);
      await page.screenshot({ path: join(screenshots, 'chat-poll.png') });
      await expectHealthy(page, errors);
      await context.close();
    });

    it('creates a poll of the open chat from the non-blank options', async () => {
      const { page, errors, context } = await openChat();
      await page.getByTitle('Создать опрос').click();
      const dialog = page.getByRole('dialog');
      const create = dialog.getByRole('button', { name: 'Создать' });
      assert.equal(await create.isDisabled(), true);
      await dialog.getByPlaceholder('Вопрос').fill('  Куда? ');
      await dialog.getByPlaceholder('Вариант 1').fill('в лес');
      await dialog.getByText('+ Добавить вариант').click();
      await dialog.getByPlaceholder('Вариант 3').fill('в поле');
      await dialog.getByText('Несколько вариантов').click();
      await create.click();
      await dialog.waitFor({ state: 'detached' });
      assert.deepEqual(
        (await calls(page, 'server_create_poll')).map((c) => c.args),
        [{ chatId: 7, question: 'Куда?', options: ['в лес', 'в поле'], isMultiple: true, isAnonymous: false }],
      );
      await expectHealthy(page, errors);
      await context.close();
    });
  });

  describe('the pinned bar in the browser', () => {
    it('offers the pin only for a message the service named and shows the bar once pinned', async () => {
      const { page, errors, context } = await openChat();
      const unnamed = await menuOf(page, 5);
      assert.equal(await unnamed.getByText('📌 Закрепить', { exact: true }).count(), 0);
      await unnamed.getByText('📌 Закрепить нельзя: сервер не сообщил номер этого сообщения').waitFor();
      await page.keyboard.press('Escape');
      await page.mouse.click(5, 5);
      await (await menuOf(page, 1)).getByText('📌 Закрепить', { exact: true }).click();
      await page.locator('.pinned-bar', { hasText: 'моё закрепляемое' }).waitFor();
      assert.deepEqual(
        (await calls(page, 'server_pin_message')).map((c) => c.args),
        [{ chatId: 7, msgId: 1 }],
      );
      await page.locator('.pinned-bar').getByTitle('Открепить').click();
      await page.locator('.pinned-bar').waitFor({ state: 'detached' });
      assert.deepEqual(
        (await calls(page, 'server_unpin_message')).map((c) => c.args),
        [{ chatId: 7 }],
      );

      // A pin made elsewhere reaches the bar through the native event.
      await page.evaluate(() =>
        window.__lumoraDispatchEvent('pin-update', {
          chat_id: 7,
          pinned: true,
          message_id: null,
          text: 'от Лисы',
          sender_key: 'Peer7',
        }),
      );
      await page.locator('.pinned-bar', { hasText: 'от Лисы' }).waitFor();
      await expectHealthy(page, errors);
      await context.close();
    });

    it('shows no bar when the service refuses the pin', async () => {
      const { page, context } = await openChat({ server_pin_message: { error: 'Pin message error: forbidden' } });
      await (await menuOf(page, 1)).getByText('📌 Закрепить', { exact: true }).click();
      await page.getByText('Pin message error: forbidden').waitFor();
      assert.equal(await page.locator('.pinned-bar').count(), 0);
      await context.close();
    });
  });

  describe('the media gallery and forwarding in the browser', () => {
    it('lists the pictures and files of the loaded messages', async () => {
      const { page, errors, context } = await openChat();
      await page.getByTitle('Медиагалерея').click();
      const gallery = page.locator('.media-gallery');
      assert.deepEqual(await gallery.locator('.gallery-tab').allTextContents(), ['Медиа (1)', 'Файлы (1)', 'Голосовые (0)']);
      await gallery.locator('.gallery-tile').click();
      const viewer = page.locator('.gallery-viewer');
      assert.equal(await viewer.locator('img').getAttribute('src'), `data:image/png;base64,${PICTURE}`);
      assert.equal(await viewer.getByText('⬇ Скачать').getAttribute('download'), 'кот.png');
      await viewer.click({ position: { x: 20, y: 300 } });
      await viewer.waitFor({ state: 'detached' });
      await gallery.getByText('Файлы (1)').click();
      assert.match(await gallery.locator('.gallery-file').textContent(), /отчёт\.pdf1\.0 KB · /);
      await gallery.getByText('Голосовые (0)').click();
      await gallery.getByText('Нет голосовых сообщений').waitFor();
      await expectHealthy(page, errors);
      await context.close();
    });

    it('forwards a picture as a file and keeps the dialog open on a refusal', async () => {
      const { page, errors, context } = await openChat();
      await (await menuOf(page, 2)).getByText('Переслать').click();
      const dialog = page.locator('.forward-dialog');
      await dialog.getByPlaceholder('Поиск контактов...').fill('ёж');
      assert.deepEqual(await dialog.locator('.forward-contact').allTextContents(), ['ЁЁж']);
      await dialog.locator('.forward-contact').click();
      await dialog.waitFor({ state: 'detached' });
      assert.deepEqual(
        (await calls(page, 'send_file')).map((c) => c.args),
        [{ recipientPk: 'Peer9', fileName: 'кот.png', mimeType: 'image/png', dataBase64: PICTURE }],
      );
      assert.equal((await calls(page, 'send_message')).length, 0);

      await page.evaluate(() => {
        window.__fixtures.send_message = { error: 'Контакт не авторизован' };
      });
      await (await menuOf(page, 1)).getByText('Переслать').click();
      await dialog.getByText('Лиса').click();
      await dialog.getByText('Контакт не авторизован').waitFor();
      assert.equal(await dialog.count(), 1);
      await expectHealthy(page, errors);
      await context.close();
    });
  });

  describe('the file transfer window in the browser', () => {
    const outboxRow = (id, fields) => ({
      id,
      kind: 'file',
      target: 'PeerKeyWithAVeryLongName',
      msg_id: 40 + id,
      payload: '',
      content_type: 'file',
      status: 'queued',
      attempts: 0,
      next_retry_at: 0,
      last_error: null,
      created_at: 0,
      updated_at: 0,
      ...fields,
    });

    it('lists the queued files and cancels one', async () => {
      const { page, errors, context } = await openPage({
        fixtures: {
          get_outbox: {
            result: [
              outboxRow(1, { content_type: 'image', attempts: 2 }),
              outboxRow(2, { kind: 'direct', content_type: 'text' }),
              outboxRow(3, {}),
            ],
          },
          cancel_outbox: { result: null },
        },
      });
      await page.getByTitle('Передача файлов').click();
      const window = page.locator('.file-transfer-window');
      await window.locator('.transfer-row').first().waitFor();
      assert.deepEqual(await window.locator('.transfer-row').allTextContents(), [
        '🖼️ ИзображениеКому: PeerKeyWithAVery… · попыток: 2Cancel',
        '📎 ФайлКому: PeerKeyWithAVery… · попыток: 0Cancel',
      ]);
      await page.evaluate(() => {
        window.__fixtures.get_outbox = { result: [] };
      });
      await window.locator('.transfer-row').first().getByText('Cancel').click();
      await window.getByText('Нет активных передач.').waitFor();
      assert.deepEqual(
        (await calls(page, 'cancel_outbox')).map((c) => c.args),
        [{ msgId: 41 }],
      );
      assert.deepEqual(
        (await calls(page, 'get_outbox')).map((c) => c.args),
        [
          { status: 'queued', limit: 200 },
          { status: 'queued', limit: 200 },
        ],
      );
      await expectHealthy(page, errors);
      await context.close();
    });
  });
}
