// The chat view in Chromium with a fixture history: paging, replies, edits,
// deletion, reactions, search, attachments, voice notes and drafts.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';

const ME = 'BearKey111';
const PEER = 'Peer7';
const DAY = 86_400;

function storedMessage(id, fields) {
  return {
    id,
    chat_id: 7,
    sender_key: PEER,
    content: '{"ciphertext":"x"}',
    content_type: 'text',
    timestamp: 0,
    status: 'read',
    reply_to: null,
    edited_at: null,
    is_deleted: 0,
    plaintext: `сообщение ${id}`,
    ...fields,
  };
}

// The newest 50 messages: the first 20 from yesterday, the rest from today.
function history() {
  const now = new Date();
  const todayNoon = Math.floor(new Date(now.getFullYear(), now.getMonth(), now.getDate(), 0, 1).getTime() / 1000);
  const newest = Array.from({ length: 50 }, (_, index) =>
    storedMessage(100 + index, {
      timestamp: index < 20 ? todayNoon - DAY + index * 60 : todayNoon + index * 10,
      sender_key: index % 3 === 0 ? ME : PEER,
    }),
  );
  newest[48] = storedMessage(148, {
    sender_key: ME,
    timestamp: newest[48].timestamp,
    plaintext: 'моё последнее',
    status: 'delivered',
  });
  newest[49] = storedMessage(149, {
    timestamp: newest[49].timestamp,
    plaintext: '**важно** <img src=x onerror="window.__hacked=1"> см. https://example.org/a',
    reply_to: 148,
  });
  const older = Array.from({ length: 7 }, (_, index) =>
    storedMessage(50 + index, { timestamp: todayNoon - 40 * DAY + index * 60, plaintext: `старое ${index}` }),
  );
  return { newest, older, firstTimestamp: newest[0].timestamp };
}

export function chatFixtures() {
  const { newest, older, firstTimestamp } = history();
  const chatRow = (id, peer) => ({
    id,
    chat_type: 'direct',
    peer_key: peer,
    group_id: null,
    created_at: 1,
    last_message: null,
    last_message_time: null,
    unread_count: 0,
    group_name: null,
  });
  return {
    get_contacts: {
      result: [
        {
          id: 1,
          public_key: PEER,
          nickname: 'Лиса',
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
        },
      ],
    },
    get_chats: { result: [chatRow(7, PEER), chatRow(8, 'Peer8')] },
    get_messages: {
      result: newest,
      cases: [
        { args: { chatId: 7, before: firstTimestamp }, result: older },
        { args: { chatId: 8 }, result: [] },
      ],
    },
    mark_read: { result: null },
    get_reactions: { result: [] },
    send_message: { result: 200 },
    send_typing: { result: null },
    send_file: { result: 201 },
    edit_message_cmd: { result: null },
    delete_message_cmd: { result: null },
    add_reaction_cmd: { result: null },
  };
}

export default function registerChatSuites({ openPage, calls, expectHealthy, dispatchUntilShown, screenshots }) {
  // The bubble whose own text holds the given text (not a reply quote of it).
  const bubble = (page, text) => page.locator('.chat-bubble').filter({ has: page.locator('.bubble-text', { hasText: text }) });
  const openChat = async (extra = {}) => {
    const opened = await openPage({ path: '/index.html?chat=7', fixtures: { ...chatFixtures(), ...extra } });
    await opened.page.locator('.chat-title', { hasText: 'Лиса' }).waitFor();
    await bubble(opened.page, 'моё последнее').waitFor();
    return opened;
  };
  const composer = (page) => page.getByPlaceholder('Сообщение');
  // The day labels of the loaded page from its top down. The list renders only
  // the rows near its view, so it is walked up from its end, stopping short of
  // the top, where an older page would be asked for, and back to its end.
  const dayLabels = (page) =>
    page.locator('.message-list').evaluate(async (list) => {
      const frames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const seen = new Map();
      for (let top = list.scrollHeight; ; top -= list.clientHeight / 2) {
        list.scrollTop = Math.max(top, 120);
        await frames();
        for (const label of list.querySelectorAll('.date-separator')) {
          seen.set(label.textContent, label.getBoundingClientRect().top + list.scrollTop);
        }
        if (list.scrollTop <= 120) break;
      }
      list.scrollTop = list.scrollHeight;
      await frames();
      return [...seen].sort((a, b) => a[1] - b[1]).map(([text]) => text);
    });

  describe('the chat view in the browser', () => {
    it('opens a chat with its history grouped by day, escapes message text and pages back', async () => {
      const { page, errors, context } = await openChat();
      assert.deepEqual(await dayLabels(page), ['Вчера', 'Сегодня']);
      const hostile = bubble(page, 'важно');
      assert.equal(await hostile.locator('strong').textContent(), 'важно');
      assert.match(await hostile.textContent(), /<img src=x onerror="window.__hacked=1">/);
      assert.equal(await hostile.locator('img').count(), 0);
      assert.equal(await hostile.locator('a[href="https://example.org/a"]').count(), 1);
      assert.equal(await hostile.locator('.reply-quote').textContent(), 'Вымоё последнее');
      assert.equal(await bubble(page, 'моё последнее').locator('.bubble-tick.delivered').count(), 1);
      await page.screenshot({ path: join(screenshots, 'chat-view.png') });

      // Scrolling to the top asks for the older page and keeps the former first message in view.
      await page.getByText('↑ Загрузить ещё').waitFor();
      await page.locator('.message-list').evaluate((list) => {
        list.scrollTop = 0;
      });
      await bubble(page, 'старое 0').waitFor();
      await page.getByText('⏳ Загрузка…').waitFor({ state: 'detached' });
      assert.equal(await page.getByText('↑ Загрузить ещё').count(), 0);
      await page.waitForFunction(() => {
        const list = document.querySelector('.message-list').getBoundingClientRect();
        const former = document.querySelector('[data-message-id="100"]').getBoundingClientRect();
        return former.top >= list.top && former.bottom <= list.bottom;
      });
      assert.equal((await dayLabels(page)).length, 3);
      assert.deepEqual(
        (await calls(page, 'get_messages')).map((c) => c.args.before ?? null),
        [null, history().firstTimestamp],
      );
      assert.equal(await page.evaluate(() => window.__hacked), undefined);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('replies, edits and deletes through the context menu', async () => {
      const { page, errors, context } = await openChat();
      // A message in view: the list renders only the rows near its view.
      await bubble(page, 'сообщение 141').click({ button: 'right' });
      await page.getByRole('menu').getByText('Ответить').click();
      await page.locator('.reply-bar', { hasText: 'сообщение 141' }).waitFor();
      await composer(page).fill('согласна');
      await page.screenshot({ path: join(screenshots, 'chat-reply.png') });
      await composer(page).press('Enter');
      await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.cmd === 'send_message'));
      assert.deepEqual(
        (await calls(page, 'send_message')).map((c) => c.args),
        [{ recipientPk: PEER, text: 'согласна', replyTo: 141, expireAfter: null, scheduledAt: null }],
      );
      assert.equal(await page.locator('.reply-bar').count(), 0);

      await bubble(page, 'моё последнее').click({ button: 'right' });
      await page.getByRole('menu').getByText('Редактировать').click();
      const box = page.locator('.edit-box textarea');
      await box.fill('моё исправленное');
      await box.press('Enter');
      await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.cmd === 'edit_message_cmd'));
      assert.deepEqual(
        (await calls(page, 'edit_message_cmd')).map((c) => c.args),
        [{ msgId: 148, chatId: 7, newText: 'моё исправленное' }],
      );
      await page.evaluate(() =>
        window.__lumoraDispatchEvent('message-edited', { message_id: 148, new_content: 'моё исправленное' }),
      );
      await bubble(page, 'моё исправленное').locator('.bubble-meta', { hasText: 'изм.' }).waitFor();

      await bubble(page, 'моё исправленное').click({ button: 'right' });
      await page.getByRole('menu').getByText('Удалить').click();
      await page.getByText('Удалить это сообщение?').waitFor();
      await page.getByText('Подтвердить').click();
      await bubble(page, '[Сообщение удалено]').waitFor();
      assert.deepEqual(
        (await calls(page, 'delete_message_cmd')).map((c) => c.args),
        [{ msgId: 148, chatId: 7 }],
      );
      await expectHealthy(page, errors);
      await context.close();
    });

    it('shows the buttons of the last message in view when arrow up edits it', async () => {
      const { newest, older, firstTimestamp } = history();
      const last = storedMessage(150, { sender_key: ME, plaintext: 'последнее моё', timestamp: newest[49].timestamp + 5 });
      const { page, errors, context } = await openChat({
        get_messages: {
          result: [...newest.slice(1), last],
          cases: [{ args: { chatId: 7, before: firstTimestamp }, result: older }],
        },
      });
      await bubble(page, 'последнее моё').waitFor();
      await composer(page).press('ArrowUp');
      await page.locator('.edit-box textarea').waitFor();
      assert.equal(await page.locator('.edit-box textarea').inputValue(), 'последнее моё');
      // How far each button reaches below the list's visible bottom.
      const hidden = () =>
        page.evaluate(() => {
          const bottom = document.querySelector('.message-list').getBoundingClientRect().bottom;
          return ['Сохранить', 'Отмена'].map(
            (title) => document.querySelector(`[title="${title}"]`).getBoundingClientRect().bottom - bottom,
          );
        });
      await page
        .waitForFunction(
          () => {
            const bottom = document.querySelector('.message-list').getBoundingClientRect().bottom;
            return document.querySelector('[title="Сохранить"]').getBoundingClientRect().bottom <= bottom;
          },
          null,
          { timeout: 5_000 },
        )
        .catch(() => {});
      const [save, cancel] = await hidden();
      assert.ok(save <= 0 && cancel <= 0, `the buttons end ${save} and ${cancel} px below the list`);
      await page.screenshot({ path: join(screenshots, 'chat-edit-last.png') });
      await expectHealthy(page, errors);
      await context.close();
    });

    it('reacts from the picker and searches with Ctrl+F', async () => {
      const { page, errors, context } = await openChat();
      const target = bubble(page, 'сообщение 140');
      await target.locator('.reaction-button').click();
      await page.locator('.reaction-picker').getByText('🔥').first().click();
      await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.cmd === 'add_reaction_cmd'));
      assert.deepEqual(
        (await calls(page, 'add_reaction_cmd')).map((c) => c.args),
        [{ msgId: 140, chatId: 7, emoji: '🔥' }],
      );
      await page.evaluate(
        (me) => window.__lumoraDispatchEvent('reaction-update', { message_id: 140, sender_pk: me, emoji: '🔥', action: 'add' }),
        ME,
      );
      await page.locator('.reaction-pill.mine', { hasText: '🔥 1' }).waitFor();

      await page.keyboard.press('Control+f');
      const search = page.getByPlaceholder('Поиск по сообщениям...');
      await search.waitFor();
      await page.waitForFunction(() => document.activeElement?.placeholder === 'Поиск по сообщениям...');
      await search.fill('СООБЩЕНИЕ 14');
      await page.getByText('1 из 8').waitFor();
      await search.press('Shift+Enter');
      await page.getByText('8 из 8').waitFor();
      assert.equal(await page.locator('.search-current mark').textContent(), 'сообщение 14');
      await page.screenshot({ path: join(screenshots, 'chat-search.png') });
      await search.press('Escape');
      assert.equal(await search.count(), 0);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('sends an attached file and a recorded voice note', async () => {
      const { page, errors, context } = await openChat();
      await page
        .locator('[data-testid="attach-input"]')
        .setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
      await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.cmd === 'send_file'));
      assert.deepEqual(
        (await calls(page, 'send_file')).map((c) => c.args),
        [
          {
            recipientPk: PEER,
            fileName: 'notes.txt',
            mimeType: 'text/plain',
            dataBase64: Buffer.from('hello').toString('base64'),
          },
        ],
      );

      await page.getByTitle('Голосовое сообщение').click();
      await page.getByTitle('Остановить (1с)').waitFor();
      await page.getByTitle(/^Остановить/).click();
      await page.waitForFunction(() => window.__bridgeCalls.filter((c) => c.cmd === 'send_file').length === 2);
      const voice = (await calls(page, 'send_file'))[1].args;
      assert.equal(voice.recipientPk, PEER);
      assert.equal(voice.mimeType, 'audio/webm');
      assert.match(voice.fileName, /^voice_\d+\.webm$/);
      assert.ok(Buffer.from(voice.dataBase64, 'base64').length >= 100);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('keeps a voice note whose sending fails and sends it again on request', async () => {
      const { page, errors, context } = await openChat({ send_file: { error: 'нет связи с сервером' } });
      await page.getByTitle('Голосовое сообщение').click();
      await page.getByTitle('Остановить (1с)').waitFor();
      await page.getByTitle(/^Остановить/).click();
      await page.locator('.voice-failed', { hasText: 'нет связи с сервером' }).waitFor();
      await page.getByText('Повторить').click();
      await page.waitForFunction(() => window.__bridgeCalls.filter((c) => c.cmd === 'send_file').length === 2);
      const [first, second] = (await calls(page, 'send_file')).map((c) => c.args);
      assert.deepEqual(second, first);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('follows the end to the bottom of a new picture once it has loaded', async () => {
      const { page, errors, context } = await openChat();
      const picture = await page.evaluate(() => {
        const canvas = document.createElement('canvas');
        canvas.width = 600;
        canvas.height = 400;
        canvas.getContext('2d').fillRect(0, 0, 600, 400);
        return canvas.toDataURL('image/png').split(',')[1];
      });
      const { newest } = history();
      const record = JSON.stringify({ file_name: 'кадр.png', mime_type: 'image/png', data: picture });
      const arrived = storedMessage(150, { content_type: 'image', plaintext: record, timestamp: newest[49].timestamp + 5 });
      await page.evaluate(
        (messages) => {
          window.__fixtures.get_messages = { result: messages };
          window.__lumoraDispatchEvent('new-message', { chat_id: 7, sender_pk: 'Peer7', sender_name: 'Лиса', preview: '📎' });
        },
        [...newest.slice(1), arrived],
      );
      await page.waitForFunction(() => document.querySelector('[data-message-id="150"] img')?.complete);
      // How far the picture's bubble reaches below the list's visible bottom.
      const hidden = () =>
        page.evaluate(() => {
          const list = document.querySelector('.message-list').getBoundingClientRect();
          return document.querySelector('[data-message-id="150"] .chat-bubble').getBoundingClientRect().bottom - list.bottom;
        });
      await page
        .waitForFunction(
          () =>
            document.querySelector('[data-message-id="150"] .chat-bubble').getBoundingClientRect().bottom <=
            document.querySelector('.message-list').getBoundingClientRect().bottom,
          null,
          { timeout: 10_000 },
        )
        .catch(() => {});
      const short = await hidden();
      assert.ok(short <= 0, `the picture ends ${short} px below the list`);
      assert.equal(await page.locator('.jump-to-end').count(), 0);
      await page.screenshot({ path: join(screenshots, 'chat-new-picture.png') });
      await expectHealthy(page, errors);
      await context.close();
    });

    it('puts the character counter under the text, not over it', async () => {
      const { page, errors, context } = await openChat();
      await composer(page).fill('слово '.repeat(160));
      const counter = page.locator('.char-counter');
      assert.equal(await counter.textContent(), '960/1000');
      const text = await composer(page).boundingBox();
      const mark = await counter.boundingBox();
      assert.ok(mark.y >= text.y + text.height, `the counter starts ${text.y + text.height - mark.y} px inside the text`);
      await page.locator('.compose-bar').screenshot({ path: join(screenshots, 'composer-counter.png') });
      await expectHealthy(page, errors);
      await context.close();
    });

    it('keeps the draft of a chat across a switch to another chat and back', async () => {
      const { page, errors, context } = await openChat();
      await composer(page).fill('недописанное письмо');
      const openFromToast = (chatId, name) =>
        dispatchUntilShown(page, {
          event: 'new-message',
          payload: { chat_id: chatId, msg_id: 900 + chatId, sender_pk: name, sender_name: name, preview: 'новое' },
          selector: '[role=status]',
          text: name,
          click: true,
        });
      await openFromToast(8, 'Peer8');
      await page.locator('.chat-title', { hasText: 'Peer8' }).waitFor();
      assert.equal(await composer(page).inputValue(), '');
      // The draft goes to the native side, not into the web view's storage.
      assert.deepEqual(
        (await calls(page, 'save_draft')).map((call) => call.args),
        [{ chatId: 7, text: 'недописанное письмо' }],
      );
      assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((key) => key.includes('draft'))), []);
      await page.evaluate(
        () => (window.__fixtures.get_draft = { cases: [{ args: { chatId: 7 }, result: 'недописанное письмо' }], result: '' }),
      );
      await openFromToast(7, 'Лисица');
      await page.locator('.chat-title', { hasText: 'Лиса' }).waitFor();
      assert.equal(await composer(page).inputValue(), 'недописанное письмо');
      await expectHealthy(page, errors);
      await context.close();
    });
  });
}
