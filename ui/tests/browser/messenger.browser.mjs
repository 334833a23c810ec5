// The main page against the stand-in bridge: the sidebar with a fixture of
// contacts, folders, favourites, groups and requests, and the dialogs through
// which contacts come.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { before, after, describe, it } from 'node:test';
import { chat, contact } from './records.mjs';

const OWN = '3WAjyrF65J4mLUm4eaPKtwYRiqT6t1N3WhAwwheyZpw3';
const FOX = '61AgGzUTxL49Vq1qndTKfL6XZgVRencBdHD5DZtbet8N';
const WOLF = '8WAca8hqqN3XfBGcvgX8mTEKTUQyVAHUNRtyCcbkPo3y';
const HEDGEHOG = 'B1AYsGwDiQ2upWKeMJxNZfMAnjfn5YCqPAwNrASAw1eg';
const BADGER = 'DWAVARAbbQEt2YrKm18q1BCTQ76Ygg1erkQiumMdU8Tw';
const OWL = 'G1ARTWkfEhddTTmNyBvzHPWzwpYSfbciDFpybL5sAHPp';
const ELK = '3hvdQke7rBxSkkWaxUN5mZriTK5huCRWBvAv7qnmopuA';

const request = (id, public_key, nickname) => ({
  id,
  public_key,
  nickname,
  direction: 'incoming',
  status: 'pending',
  created_at: 1_700_000_000 + id,
});

const fixtures = {
  get_identity: { result: { nickname: 'Медведь', public_key: OWN, has_identity: true } },
  get_contacts: {
    result: [
      contact(FOX, 'Лиса', { is_favorite: true, local_folder: 'Работа', status: 'online', verified: true }),
      contact(OWL, 'Сова', { status: 'away', status_text: 'На охоте' }),
      contact(BADGER, 'Барсук'),
      contact(WOLF, 'Волк', { local_folder: 'Работа' }),
      contact(HEDGEHOG, 'Ёж', { local_folder: 'Семья' }),
    ],
  },
  get_chats: {
    result: [
      chat(7, { peer_key: OWL, last_message: '**Ух!**', last_message_time: 1_700_000_000, unread_count: 150 }),
      chat(9, {
        chat_type: 'group',
        group_id: 'grp-forest-council',
        group_name: 'Лесной совет',
        last_message: 'Собрание в полночь',
      }),
    ],
  },
  get_contact_requests: { result: [request(3, ELK, 'Рысь'), request(2, 'KeyBoar', 'Кабан'), request(1, 'KeyMoose', 'Лось')] },
  search_messages: {
    result: [
      {
        msg_id: 41,
        chat_id: 7,
        sender_key: OWN,
        plaintext: 'лисий хвост '.repeat(8),
        timestamp: 1_700_000_100,
        content_type: 'text',
        chat_type: 'direct',
        peer_key: OWL,
        group_id: null,
      },
    ],
  },
  get_messages: { result: [] },
  get_reactions: { result: [] },
  mark_read: { result: null },
  set_contact_folder: { result: null },
  accept_contact_request: { result: null },
  send_contact_request: { result: null },
  server_update_profile: { result: null },
  'plugin:app|version': { result: '1.4.2' },
};

export default function registerMessengerSuites({ openPage, calls, expectHealthy, baseFixtures, screenshots }) {
  const mainPage = async (extra = {}, options = {}) => {
    const opened = await openPage({
      ...options,
      fixtures: { ...fixtures, get_settings: { result: { ...baseFixtures.get_settings.result, custom_id: 'bear' } }, ...extra },
    });
    await opened.page.locator('[data-contact]').first().waitFor();
    return opened;
  };
  const argsOf = async (page, cmd) => (await calls(page, cmd)).map((call) => call.args);
  const rowNames = (page) => page.locator('[data-contact] .row-name').allTextContents();
  const listTexts = (page) =>
    page
      .locator('.contact-list > *, .contact-list > div > *')
      .evaluateAll((nodes) =>
        nodes
          .filter((node) => node.matches('.section-header, [data-contact], [data-group]'))
          .map((node) =>
            node.matches('.section-header') ? `# ${node.textContent.trim()}` : node.querySelector('.row-name').textContent,
          ),
      );

  describe('messenger sidebar and contact list', () => {
    for (const colorScheme of ['dark', 'light']) {
      it(`lists favourites, folders and groups with the request banner (${colorScheme})`, async () => {
        const { page, errors, context } = await mainPage({}, { colorScheme });
        assert.deepEqual(await listTexts(page), [
          '# Избранные',
          'Лиса✓',
          '# ▾ Работа',
          'Волк',
          '# ▾ Семья',
          'Ёж',
          '# ▾ Все контакты',
          'Сова',
          'Барсук',
          '# Группы',
          'Лесной совет',
        ]);
        await page.getByText('Рысь хочет добавить вас').waitFor();
        assert.equal(await page.locator('.pending-requests').textContent(), '1 запрос');
        assert.equal(await page.locator('.sidebar-status-bar .connection').textContent(), 'Подключён');
        assert.equal(await page.locator('.version').textContent(), 'ЛУМОРА v1.4.2');
        assert.equal(await page.locator('.own-short-id').textContent(), '@bear');
        const owl = page.locator(`[data-contact="${OWL}"]`);
        assert.equal(await owl.locator('.unread-badge').textContent(), '99+');
        assert.equal(await owl.locator('.row-preview').textContent(), 'Ух!');
        assert.equal(await page.locator(`[data-contact="${WOLF}"] .row-preview`).textContent(), '');
        await page.screenshot({ path: join(screenshots, `main-${colorScheme}.png`) });
        await expectHealthy(page, errors);
        await context.close();
      });
    }

    it('filters by name and by key, highlights the match and finds messages after a pause', async () => {
      const { page, errors, context } = await mainPage();
      const search = page.getByPlaceholder('Поиск');
      await search.fill('во');
      assert.deepEqual(await rowNames(page), ['Волк']);
      assert.equal(await page.locator('[data-contact] mark').textContent(), 'Во');
      await search.fill(HEDGEHOG.slice(5, 15));
      assert.deepEqual(await rowNames(page), ['Ёж']);
      await search.fill('л');
      assert.equal(await page.getByText('Сообщения').count(), 0, 'one character searches no messages');
      await search.fill('лис');
      assert.deepEqual(await rowNames(page), ['Лиса✓']);
      await page.getByText('Сообщения (1)').waitFor();
      // Earlier texts may have been searched too on a slow machine, never one character.
      const queries = (await argsOf(page, 'search_messages')).map((args) => args.query);
      assert.equal(queries.at(-1), 'лис');
      assert.ok(
        queries.every((query) => query.length >= 2),
        queries.join(),
      );
      const hit = page.locator('[data-hit="41"]');
      assert.equal(await hit.locator('.row-name').textContent(), 'Сова');
      assert.equal(await hit.locator('.row-preview').textContent(), `Вы: ${'лисий хвост '.repeat(8).slice(0, 60)}…`);
      await hit.click();
      assert.equal(await search.inputValue(), '');
      await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.cmd === 'get_messages' && c.args.chatId === 7));
      assert.equal(await page.locator(`[data-contact="${OWL}"].active`).count(), 1);
      await search.fill('нет такого');
      assert.deepEqual(await rowNames(page), []);
      assert.equal(await page.getByText('Нет контактов.').count(), 0);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('moves a dragged contact into a folder and keeps folders collapsed across a reload', async () => {
      // Tall enough for every folder to be in view: a drag that scrolls the list
      // would pick up whichever row came under the pointer.
      const { page, errors, context } = await mainPage({}, { viewport: { width: 900, height: 800 } });
      const loadsBefore = (await calls(page, 'get_contacts')).length;
      await page.dragAndDrop(`[data-contact="${BADGER}"]`, '[data-folder="Семья"]');
      await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.cmd === 'set_contact_folder'));
      await page.dragAndDrop(`[data-contact="${WOLF}"]`, '[data-folder="Все контакты"]');
      await page.waitForFunction(() => window.__bridgeCalls.filter((c) => c.cmd === 'set_contact_folder').length === 2);
      assert.deepEqual(await argsOf(page, 'set_contact_folder'), [
        { publicKey: BADGER, folder: 'Семья' },
        { publicKey: WOLF, folder: null },
      ]);
      await page.waitForFunction(
        (count) => window.__bridgeCalls.filter((c) => c.cmd === 'get_contacts').length >= count + 2,
        loadsBefore,
      );

      await page.locator('[data-folder="Работа"]').click();
      assert.equal(await page.locator(`[data-contact="${WOLF}"]`).count(), 0);
      assert.equal(await page.locator('[data-folder="Работа"]').textContent(), '▸ Работа');
      await page.locator('[data-folder="Все контакты"]').click();
      assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('sidebar_folders_collapsed'))), [
        'Работа',
        '__unassigned__',
      ]);
      await page.reload();
      await page.locator('[data-contact]').first().waitFor();
      assert.deepEqual(await rowNames(page), ['Лиса✓', 'Ёж']);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('accepts the newest request from the banner', async () => {
      const { page, errors, context } = await mainPage();
      await page.getByText('Рысь хочет добавить вас').click();
      const dialog = page.getByRole('dialog', { name: 'Запрос на добавление' });
      await dialog.getByText('хочет добавить вас в контакты').waitFor();
      assert.equal(await dialog.locator('code').textContent(), ELK);
      const before = (await calls(page, 'get_contact_requests')).length;
      await dialog.getByRole('button', { name: 'Принять' }).click();
      await dialog.waitFor({ state: 'detached' });
      assert.deepEqual(await argsOf(page, 'accept_contact_request'), [{ publicKey: ELK, nickname: 'Рысь' }]);
      assert.ok((await calls(page, 'get_contact_requests')).length > before, 'the requests reload');
      await expectHealthy(page, errors);
      await context.close();
    });

    it('sets the own status from the menu and a preset text', async () => {
      const { page, context } = await mainPage();
      await page.getByTitle('Статус').click();
      await page.getByRole('menuitem', { name: 'Отошёл' }).click();
      assert.equal(await page.getByTitle('Статус').textContent(), 'Отошёл');
      await page.getByTitle('Статус').click();
      await page.getByRole('button', { name: 'Обедаю' }).click();
      await page.getByTitle('Статус').click();
      await page.getByPlaceholder('Свой статус...').fill('Пишу код');
      await page.getByPlaceholder('Свой статус...').press('Enter');
      assert.deepEqual(await argsOf(page, 'set_status'), [
        { status: 'away', text: '' },
        { status: 'dnd', text: 'Обедаю' },
        { status: 'dnd', text: 'Пишу код' },
      ]);
      assert.equal(await page.getByRole('menu').count(), 0);
      await context.close();
    });

    it('resizes the sidebar by dragging the splitter and resets it by a double click', async () => {
      const { page, context } = await mainPage({}, { storage: { sidebarWidth: '500' } });
      const column = page.locator('.sidebar-column');
      assert.equal((await column.boundingBox()).width, 420);
      await page.locator('[data-testid="splitter"]').dblclick();
      assert.equal((await column.boundingBox()).width, 260);
      const box = await page.locator('[data-testid="splitter"]').boundingBox();
      await page.mouse.move(box.x + 2, box.y + 100);
      await page.mouse.down();
      await page.mouse.move(box.x + 52, box.y + 100, { steps: 5 });
      assert.equal((await column.boundingBox()).width, 310);
      assert.equal(await page.evaluate(() => localStorage.getItem('sidebarWidth')), '260', 'stored only on release');
      await page.mouse.up();
      assert.equal(await page.evaluate(() => localStorage.getItem('sidebarWidth')), '310');
      await context.close();
    });

    it('finds contacts in the user search opened by mod+N', async () => {
      const { page, context } = await mainPage();
      await page.keyboard.press('Control+KeyN');
      const dialog = page.getByRole('dialog', { name: 'Поиск пользователей' });
      await dialog.getByText('Введите минимум 2 символа для поиска').waitFor();
      await dialog.getByPlaceholder('Никнейм, @id или публичный ключ...').fill('@в');
      await dialog.getByText('Никого не найдено среди контактов и известных пиров').waitFor();
      await dialog.getByPlaceholder('Никнейм, @id или публичный ключ...').fill('ВОЛ');
      assert.deepEqual(await dialog.locator('.user-search-nick').allTextContents(), ['Волк']);
      await dialog.getByText('✓ в контактах').waitFor();
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      await context.close();
    });
  });

  describe('adding a contact', () => {
    let page;
    let context;
    let errors;

    before(async () => {
      ({ page, context, errors } = await mainPage());
    });
    after(async () => {
      await expectHealthy(page, errors);
      await context.close();
    });

    const openDialog = async () => {
      await page.getByRole('button', { name: '+ Контакт' }).click();
      return page.getByRole('dialog', { name: 'Добавить контакт' });
    };

    // pasted text, shown key start, shown nickname (null: not recognised)
    const cases = [
      [`Lumora | Лось | ${ELK}`, ELK.slice(0, 12), 'Лось'],
      [`LUMORA|Лось|${ELK}| @elk`, ELK.slice(0, 12), 'Лось'],
      [`lumora://add?pk=${ELK}&nick=%D0%9B%D0%BE%D1%81%D1%8C`, ELK.slice(0, 12), 'Лось'],
      [`lumoraim://add/${ELK}`, ELK.slice(0, 12), ''],
      [ELK, ELK.slice(0, 12), ''],
      ['Lumora | Лось | short', null, null],
      ['lumora://add?pk=abc', null, null],
    ];
    for (const [text, keyStart, nick] of cases) {
      it(`reads ${JSON.stringify(text.slice(0, 40))}`, async () => {
        const dialog = await openDialog();
        await dialog.locator('textarea').fill(text);
        const line = dialog.locator('.recognised-line');
        if (keyStart === null) {
          assert.equal(await line.count(), 0);
          assert.equal(await dialog.getByText('✓ распознано').count(), 0);
        } else {
          assert.equal(await line.locator('span').first().textContent(), `🔑 Ключ: ${keyStart}…`);
          assert.equal(await dialog.getByPlaceholder('Например: откуда вы знакомы').inputValue(), nick);
        }
        await dialog.getByRole('button', { name: 'Отмена' }).click();
      });
    }

    it('refuses the own key, a short key and text that is no key, then sends a request', async () => {
      const dialog = await openDialog();
      const input = dialog.locator('textarea');
      const problems = [
        ['', 'Вставьте приглашение или публичный ключ'],
        [`Lumora | Медведь | ${OWN} | @bear`, 'Это ваш собственный ключ'],
        ['abc def', 'Слишком короткий ключ — скопируйте полный'],
        ['lumoraim://add/0OIl0OIl0OIl0OIl0OIl0OIl', 'Неверный ключ'],
        ['Lumora | Лось | 1234567890123456789', 'Неверный ключ'],
      ];
      for (const [text, problem] of problems) {
        await input.fill(text);
        await dialog.getByRole('button', { name: 'Добавить' }).click();
        assert.equal(await dialog.getByRole('alert').textContent(), problem, text);
      }
      assert.deepEqual(await calls(page, 'send_contact_request'), []);

      await input.fill(`Lumora | Лось | ${ELK}`);
      await dialog.getByPlaceholder('Например: откуда вы знакомы').fill(' Лось из леса ');
      await page.screenshot({ path: join(screenshots, 'add-contact-dark.png') });
      await dialog.getByPlaceholder('Например: откуда вы знакомы').press('Enter');
      await dialog.getByText('✅ Контакт добавлен!').waitFor();
      assert.deepEqual(await argsOf(page, 'send_contact_request'), [{ recipientPk: ELK, nickname: 'Лось из леса' }]);
      await dialog.waitFor({ state: 'detached' });
    });
  });

  describe('the sidebar at its default width', () => {
    let page;
    let context;
    let errors;
    const today1603 = () => {
      const now = new Date();
      return Math.floor(new Date(now.getFullYear(), now.getMonth(), now.getDate(), 16, 3).getTime() / 1000);
    };

    before(async () => {
      ({ page, context, errors } = await mainPage({
        get_chats: { result: [...fixtures.get_chats.result, chat(8, { peer_key: WOLF, last_message_time: today1603() })] },
        get_contact_requests: { result: [request(3, ELK, 'Рысь-Патрикеевна')] },
      }));
    });
    after(async () => {
      await expectHealthy(page, errors);
      await context.close();
    });

    // How many pixels of a text its clipping ancestors cut off at the right.
    const cutOff = (within, text) =>
      page.evaluate(
        ([selector, wanted]) => {
          const walker = document.createTreeWalker(document.querySelector(selector), NodeFilter.SHOW_TEXT);
          let node = walker.nextNode();
          while (node && !node.data.includes(wanted)) node = walker.nextNode();
          const range = document.createRange();
          range.selectNodeContents(node);
          const { right } = range.getBoundingClientRect();
          let shownRight = right;
          for (let parent = node.parentElement; parent; parent = parent.parentElement) {
            if (getComputedStyle(parent).overflowX !== 'visible')
              shownRight = Math.min(shownRight, parent.getBoundingClientRect().right);
          }
          return right - shownRight;
        },
        [within, text],
      );

    it('shows the whole status menu over the column edge', async () => {
      await page.getByTitle('Статус').click();
      const menu = page.locator('.status-menu');
      await menu.waitFor();
      const box = await menu.boundingBox();
      // Hit testing sees what clipping leaves: both edges of the menu are its own.
      const hits = await page.evaluate(
        (points) => points.map(([x, y]) => document.elementFromPoint(x, y)?.closest('.status-menu') !== null),
        [
          [box.x + 2, box.y + 20],
          [box.x + box.width - 2, box.y + 20],
        ],
      );
      assert.deepEqual(hits, [true, true]);
      assert.ok(box.x >= 0);
      await page.screenshot({ path: join(screenshots, 'status-menu.png') });
      await page.keyboard.press('Escape');
      await page.mouse.click(600, 400);
      await menu.waitFor({ state: 'detached' });
    });

    it('draws Cyrillic in the embedded PT Mono, the face after Share Tech Mono', async () => {
      const faces = await page.evaluate(async () => {
        await document.fonts.ready;
        return [...document.fonts].filter((face) => face.status === 'loaded').map((face) => face.family.replaceAll('"', ''));
      });
      assert.ok(faces.includes('PT Mono'), faces.join());
      assert.match(await page.evaluate(() => getComputedStyle(document.body).fontFamily), /^"Share Tech Mono", "PT Mono",/);
    });

    it('draws the presence dot of a contact row 11 px wide', async () => {
      const dot = await page.locator(`[data-contact="${FOX}"] .status-dot`).boundingBox();
      assert.deepEqual([dot.width, dot.height], [11, 11]);
    });

    it('shows the list time of today in 24 hours and a preview without markup', async () => {
      assert.equal(await page.locator(`[data-contact="${WOLF}"] .row-time`).textContent(), '16:03');
      assert.equal(await page.locator(`[data-contact="${OWL}"] .row-preview`).textContent(), 'Ух!');
    });

    it("keeps the request banner's words whole and cuts a long nickname instead", async () => {
      assert.equal(await cutOff('.request-banner', 'хочет добавить вас'), 0);
      await page.locator('.request-banner').screenshot({ path: join(screenshots, 'request-banner.png') });
    });

    it('shows the focus of the search on its rounded field, not a square box inside it', async () => {
      await page.getByPlaceholder('Поиск').focus();
      const [outline, shadow, fieldShadow] = await page.evaluate(() => {
        const input = document.querySelector('.sidebar-search-field input');
        const style = getComputedStyle(input);
        return [style.outlineStyle, style.boxShadow, getComputedStyle(input.parentElement).boxShadow];
      });
      assert.deepEqual([outline, shadow], ['none', 'none']);
      assert.notEqual(fieldShadow, 'none');
      await page.screenshot({
        path: join(screenshots, 'sidebar-search-focus.png'),
        clip: { x: 0, y: 32, width: 340, height: 140 },
      });
    });

    it('puts toasts below the title bar, whose window buttons stay in reach', async () => {
      await page.evaluate(() => window.__lumoraDispatchEvent('contact-request', { sender_pk: 'Fox1', nickname: 'Лиса' }));
      const toast = page.locator('[role=status]').first();
      await toast.waitFor();
      const bar = await page.locator('.title-bar').boundingBox();
      assert.ok((await toast.boundingBox()).y >= bar.y + bar.height);
      await page.screenshot({ path: join(screenshots, 'toast-below-title-bar.png') });
    });

    it('closes the add-contact dialog with Esc', async () => {
      await page.getByRole('button', { name: '+ Контакт' }).click();
      const dialog = page.getByRole('dialog', { name: 'Добавить контакт' });
      await dialog.waitFor();
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
    });
  });

  describe('adding a contact without a server', () => {
    it('shows the native error and keeps the form', async () => {
      const { page, errors, context } = await mainPage({ send_contact_request: { error: 'Нет подключения к серверу' } });
      await page.getByRole('button', { name: '+ Добавить контакт' }).click();
      const dialog = page.getByRole('dialog', { name: 'Добавить контакт' });
      await dialog.locator('textarea').fill(ELK);
      await dialog.getByRole('button', { name: 'Добавить' }).click();
      await dialog.getByText('Ошибка: Нет подключения к серверу').waitFor();
      assert.equal(await dialog.locator('textarea').inputValue(), ELK);
      await expectHealthy(page, errors);
      await context.close();
    });
  });
}
