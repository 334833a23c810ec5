// The organisation workspace against the stand-in bridge: the rail and its
// dialog, the sidebar, the people pane, the member card and the channel view.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';

const OWN = 'BearKey111';
const PEER = 'FoxKey2222222222222222';

const channel = (id, name, fields = {}) => ({ id, org_id: 'o1', team_id: 't1', name, type: 'text', ...fields });
const member = (user_pk, nickname, role, fields = {}) => ({
  user_pk,
  nickname,
  role,
  joined_at: '2026-03-08T09:00:00Z',
  ...fields,
});
const message = (id, content, fields = {}) => ({
  id,
  channel_id: 'c1',
  sender_pk: PEER,
  sender: { nickname: 'Лиса' },
  content,
  created_at: '2026-12-17T10:05:00Z',
  reactions: [],
  ...fields,
});

const forest = { id: 'o1', name: 'Лесхоз', owner_pk: OWN, role: 'owner', member_count: 2 };
export const fixtures = {
  server_get_orgs: { result: [forest, { id: 'o2', name: 'я', owner_pk: PEER, role: 'member' }] },
  server_get_org_teams: { result: [{ id: 't1', name: 'Совет', channels: [channel('c0', 'старый')] }] },
  server_get_org_channels: {
    result: [channel('c1', 'общий'), channel('c2', 'новости', { type: 'announcements', is_private: true, unread_count: 100 })],
  },
  server_list_org_members: { result: [member(OWN, 'Медведь', 'admin'), member(PEER, 'Лиса', 'member')] },
  server_get_org_messages: {
    result: [
      message('m3', '[poll:Куда?|В лес|В поле]', {
        reactions: [
          { emoji: '1️⃣', count: 3, mine: true },
          { emoji: '2️⃣', count: 1, mine: false },
        ],
      }),
      message('m2', '[announce:Сбор] В полночь', { sender_pk: OWN, sender: { nickname: 'Медведь' } }),
      message('m1', 'Привет, **лес**', { reactions: [{ emoji: '👍', count: 2, mine: false }] }),
    ],
  },
  server_get_pinned_org_message: { result: { message: message('m1', 'Привет, **лес**') } },
  server_get_active_meeting: { result: null },
  server_send_org_message: { result: message('m4', 'Новое', { sender_pk: OWN }) },
  server_send_org_typing: { result: null },
  server_create_org_invite: { result: { token: 'invite-token-1' } },
  server_create_org: { error: 'Create failed' },
  server_list_org_tasks: {
    result: [
      {
        id: 'k1',
        channel_id: 'c1',
        title: 'Собрать мёд',
        status: 'todo',
        priority: 'high',
        creator_pk: PEER,
        creator_name: 'Лиса',
      },
      { id: 'k9', channel_id: 'c9', title: 'Чужая', status: 'todo', priority: 'low', creator_pk: PEER },
    ],
  },
  server_update_org_task: { result: { id: 'k1' } },
  server_create_org_task: { result: { id: 'k2' } },
  server_list_channel_files: {
    result: [
      orgFile('f2', 'план.xlsx', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 1536),
      orgFile('f1', 'фото.png', 'image/png', 1023, { uploader_pk: OWN, uploader_name: 'Медведь' }),
    ],
  },
  server_list_org_calendar: { result: [] },
};

function orgFile(id, original_name, mime_type, size_bytes, fields = {}) {
  return {
    id,
    channel_id: 'c1',
    original_name,
    mime_type,
    size_bytes,
    uploader_pk: PEER,
    uploader_name: 'Лиса',
    created_at: '2026-12-17T10:05:00Z',
    url: `http://127.0.0.1:9/api/v1/org-files/${id}`,
    ...fields,
  };
}

// The calendar day of now in Moscow, three hours ahead of UTC all year.
const moscowToday = new Intl.DateTimeFormat('en-CA', { timeZone: 'Europe/Moscow' }).format(new Date());
const calendarEvent = (id, title, fields = {}) => ({
  id,
  org_id: 'o1',
  title,
  description: '',
  location: '',
  is_all_day: false,
  start_at: `${moscowToday}T07:00:00.000Z`,
  end_at: `${moscowToday}T08:00:00.000Z`,
  creator_pk: PEER,
  attendees: [{ event_id: id, user_pk: PEER, status: 'accepted' }],
  my_status: 'pending',
  ...fields,
});

export default function registerOrgSuites({ openPage, calls, expectHealthy, dispatchUntilShown, screenshots }) {
  const argsOf = async (page, cmd) => (await calls(page, cmd)).map((call) => call.args);
  const setFixture = (page, cmd, answer) => page.evaluate(([name, value]) => (window.__fixtures[name] = value), [cmd, answer]);

  const openChannel = async () => {
    const opened = await openPage({ fixtures });
    const { page } = opened;
    await page.locator('.rail-org-button[title="Лесхоз"]').click();
    // The organisation's one team shows expanded.
    await page.locator('.org-channel-row', { hasText: 'общий' }).click();
    await page.locator('.org-message').nth(2).waitFor();
    return opened;
  };

  describe('the workspace rail and the organisation dialog', () => {
    it('lists the organisations at start, creates one only with a name and opens it', async () => {
      const { page, errors, context } = await openPage({ fixtures });
      const buttons = page.locator('.rail-org-button[data-org]');
      await buttons.nth(1).waitFor();
      assert.deepEqual(await buttons.allTextContents(), ['ЛЕ', 'Я']);
      await page.locator('button[title="Создать или вступить в организацию"]').click();
      const name = page.getByPlaceholder('Название организации');
      await name.fill('   ');
      const submit = page.locator('.org-dialog-submit');
      assert.equal(await submit.isDisabled(), true);
      await name.fill(' Пасека ');
      await name.press('Enter');
      await page.getByText('Ошибка создания организации').waitFor();
      await setFixture(page, 'server_create_org', { result: { id: 'o3', name: 'Пасека', owner_pk: OWN, role: 'owner' } });
      await submit.click();
      await page.locator('.rail-org-button[title="Пасека"]').waitFor();
      assert.equal(await page.locator('.org-dialog').count(), 0);
      assert.deepEqual(await argsOf(page, 'server_create_org'), [
        { name: 'Пасека', slug: null, description: '', avatarUrl: '' },
        { name: 'Пасека', slug: null, description: '', avatarUrl: '' },
      ]);
      // The new organisation is opened: its rail button is active and the sidebar is its.
      await page.locator('.org-sidebar-name', { hasText: 'Пасека' }).waitFor();
      assert.equal(await page.locator('.rail-org-button.active').getAttribute('title'), 'Пасека');
      await expectHealthy(page, errors);
      await context.close();
    });

    it('joins with the trimmed token and shows its refusal', async () => {
      const { page, errors, context } = await openPage({
        fixtures: { ...fixtures, server_join_org: { error: 'Invalid invite' } },
      });
      await page.locator('button[title="Создать или вступить в организацию"]').click();
      await page.locator('.org-dialog-tabs button', { hasText: 'Вступить' }).click();
      await page.getByPlaceholder('Токен приглашения').fill('  abc  ');
      await page.getByPlaceholder('Токен приглашения').press('Enter');
      await page.getByText('Неверная ссылка-приглашение').waitFor();
      assert.deepEqual(await argsOf(page, 'server_join_org'), [{ token: 'abc' }]);
      await expectHealthy(page, errors);
      await context.close();
    });
  });

  describe('the organisation sidebar and the people pane', () => {
    it('shows the teams and their channels, loaded once, with marks and counts', async () => {
      const { page, errors, context } = await openPage({ fixtures });
      await page.locator('.rail-org-button[title="Лесхоз"]').click();
      assert.equal(await page.locator('.rail-org-button[title="Лесхоз"]').getAttribute('aria-pressed'), 'true');
      await page.locator('.org-sidebar-name', { hasText: 'Лесхоз' }).waitFor();
      // The one team of the organisation shows expanded, with its channels loaded.
      const team = page.locator('.org-team-row[title="Совет"]');
      assert.equal(await team.locator('.org-team-toggle').getAttribute('aria-expanded'), 'true');
      const news = page.locator('.org-channel-row', { hasText: 'новости' });
      await news.waitFor();
      assert.equal(await news.locator('.org-channel-mark').textContent(), '📢');
      assert.equal(await news.locator('.org-count-badge').textContent(), '99+');
      await team.click();
      await team.click();
      await news.waitFor();
      assert.equal((await argsOf(page, 'server_get_org_channels')).length, 1);
      // The "+" of the row opens the channel dialog without folding the team.
      await page.locator('.org-team-add').click();
      await page.getByText('Новый канал').waitFor();
      assert.equal(await news.isVisible(), true);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('lists the members with the owner as owner and makes a 30-day invitation', async () => {
      const { page, errors, context } = await openPage({ fixtures });
      await page.locator('.rail-org-button[title="Лесхоз"]').click();
      await page.locator('.org-section-button[data-view=people]').click();
      const bear = page.locator(`.org-member-row[data-member="${OWN}"]`);
      await bear.waitFor();
      assert.equal(await bear.locator('.org-member-name').textContent(), 'Медведь (вы)');
      assert.equal(await bear.locator('.org-role-badge').textContent(), 'Владелец');
      await page.getByPlaceholder('Поиск участников...').fill('ЛИС');
      assert.deepEqual(await page.locator('.org-member-name').allTextContents(), ['Лиса']);
      await page.getByRole('button', { name: '+ Пригласить' }).click();
      await page.getByLabel('Срок').selectOption('30');
      await page.locator('.org-invite-panel .btn-primary').click();
      await page.locator('.org-invite-token input').waitFor();
      assert.equal(await page.locator('.org-invite-token input').inputValue(), 'invite-token-1');
      assert.deepEqual(await argsOf(page, 'server_create_org_invite'), [{ orgId: 'o1', role: 'member', expiresIn: 720 }]);
      assert.deepEqual(await copyButtonCut(page), { inside: true, reached: true, text: true });
      await page.screenshot({ path: join(screenshots, 'org-people.png') });
      await expectHealthy(page, errors);
      await context.close();
    });
  });

  // Whether the invitation's copy button shows whole beside its token.
  const copyButtonCut = (page) =>
    page.evaluate(() => {
      const button = document.querySelector('.org-invite-token button');
      const box = button.getBoundingClientRect();
      const pane = document.querySelector('.org-people').getBoundingClientRect();
      const hit = document.elementFromPoint(box.right - 2, box.top + box.height / 2);
      return {
        inside: box.left >= pane.left && box.right <= pane.right && box.right <= innerWidth,
        reached: hit === button || button.contains(hit),
        text: button.scrollWidth <= button.clientWidth,
      };
    });

  describe('the invitation in a narrow window', () => {
    for (const viewport of [
      { width: 900, height: 620 },
      { width: 853, height: 533 },
      { width: 480, height: 400 },
    ]) {
      it(`shows the copy button whole beside the token at ${viewport.width}×${viewport.height}`, async () => {
        const { page, errors, context } = await openPage({ fixtures, viewport });
        await page.locator('.rail-org-button[title="Лесхоз"]').click();
        await page.locator('.org-section-button[data-view=people]').click();
        await page.getByRole('button', { name: '+ Пригласить' }).click();
        await page.locator('.org-invite-panel .btn-primary').click();
        await page.locator('.org-invite-token input').waitFor();
        assert.deepEqual(await copyButtonCut(page), { inside: true, reached: true, text: true });
        await expectHealthy(page, errors);
        await context.close();
      });
    }
  });

  describe('the task board', () => {
    it('moves a task on with "→" once the service tells, and creates a task with only what was filled in', async () => {
      const { page, errors, context } = await openChannel();
      await page.getByRole('tab', { name: 'Задачи' }).click();
      const card = page.locator('.task-card[data-task=k1]');
      await card.waitFor();
      assert.equal(await page.locator('.task-card').count(), 1);
      assert.equal(await page.locator('[data-status=todo] .task-card').count(), 1);
      await card.click();
      await page.getByRole('button', { name: 'В работе →' }).click();
      await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.cmd === 'server_update_org_task'));
      assert.deepEqual(await argsOf(page, 'server_update_org_task'), [
        { orgId: 'o1', channelId: 'c1', taskId: 'k1', payload: { status: 'in_progress' } },
      ]);
      await page.evaluate(() =>
        window.__lumoraDispatchEvent('org-task-update', {
          type: 'org_task_updated',
          payload: { id: 'k1', channel_id: 'c1', title: 'Собрать мёд', status: 'in_progress', priority: 'high', creator_pk: 'x' },
        }),
      );
      await page.locator('[data-status=in_progress] .task-card[data-task=k1]').waitFor();
      await page.getByRole('button', { name: '+ Новая задача' }).click();
      await page.getByPlaceholder('Название задачи *').fill('  Новая  ');
      await page.getByPlaceholder('Название задачи *').press('Enter');
      await page.getByRole('button', { name: '+ Новая задача' }).waitFor();
      assert.deepEqual(await argsOf(page, 'server_create_org_task'), [
        { orgId: 'o1', channelId: 'c1', payload: { title: 'Новая', description: '', priority: 'medium' } },
      ]);
      await page.screenshot({ path: join(screenshots, 'org-tasks.png') });
      await expectHealthy(page, errors);
      await context.close();
    });
  });

  describe('the organisation channel view', () => {
    it('shows the messages oldest first with their forms, the pin and the reactions', async () => {
      const { page, errors, context } = await openChannel();
      await page.locator('.org-pin-text', { hasText: 'Привет, **лес**' }).waitFor();
      const rows = page.locator('.org-message');
      assert.equal(await rows.nth(0).locator('.org-message-text').textContent(), 'Привет, лес');
      assert.equal(await rows.nth(0).locator('.org-reaction').textContent(), '👍 2');
      assert.equal(await rows.nth(1).locator('.org-announcement-title').textContent(), 'Сбор');
      assert.equal(await rows.nth(2).locator('.org-poll-total').textContent(), '4 голоса');
      assert.deepEqual(await rows.nth(2).locator('.org-poll-percent').allTextContents(), ['75%', '25%']);
      assert.equal(await rows.nth(2).locator('.org-reaction').count(), 0);
      await page.screenshot({ path: join(screenshots, 'org-channel.png') });
      await expectHealthy(page, errors);
      await context.close();
    });

    it('offers slash commands, sends on Enter and shows live messages, typing and the member card', async () => {
      const { page, errors, context } = await openChannel();
      const input = page.getByPlaceholder('Сообщение в #общий');
      await input.fill('/po');
      assert.deepEqual(await page.locator('.org-command-name').allTextContents(), ['/poll — Опрос']);
      // A slash word typed before the text makes that text the command's.
      await input.fill(' hello');
      await input.press('Home');
      await input.pressSequentially('/bold');
      await page.locator('.org-float-entry').first().dispatchEvent('mousedown');
      assert.equal(await input.inputValue(), '**hello**');
      await input.press('Enter');
      await page.locator('.org-message-text', { hasText: 'Новое' }).waitFor();
      const sent = await argsOf(page, 'server_send_org_message');
      assert.deepEqual(sent, [{ orgId: 'o1', channelId: 'c1', content: '**hello**', contentType: 'text' }]);
      assert.equal(await input.inputValue(), '');
      await dispatchUntilShown(page, {
        event: 'org-message',
        payload: message('m5', 'Живое сообщение'),
        selector: '.org-message-text',
        text: 'Живое сообщение',
      });
      await dispatchUntilShown(page, {
        event: 'org-typing',
        payload: { org_id: 'o1', channel_id: 'c1', sender_pk: PEER, is_typing: true, nickname: 'Кто-то' },
        selector: '.org-typing-line',
        text: 'Лиса печатает…',
      });
      await page.locator('.org-message-author', { hasText: 'Лиса' }).first().click();
      await page.locator('.org-member-card-name', { hasText: 'Лиса' }).waitFor();
      assert.equal(await page.locator('.org-member-card .org-role-badge').textContent(), 'Участник');
      await expectHealthy(page, errors);
      await context.close();
    });
  });

  describe('the channel files pane', () => {
    const openFiles = async () => {
      const opened = await openChannel();
      await opened.page.getByRole('tab', { name: 'Файлы' }).click();
      await opened.page.locator('.files-row').nth(1).waitFor();
      return opened;
    };

    it('lists the files with their icons and sizes and uploads one, which shows first and once', async () => {
      const { page, errors, context } = await openFiles();
      assert.deepEqual(await page.locator('.files-icon').allTextContents(), ['📝', '🖼']);
      assert.deepEqual(await page.locator('.files-meta').allTextContents(), [
        '1.5 КБ · Лиса · 17 дек. 2026 г.',
        '1023 Б · Медведь · 17 дек. 2026 г.',
      ]);
      const uploaded = orgFile('f3', 'отчёт.pdf', 'application/pdf', 3, { uploader_pk: OWN, uploader_name: 'Медведь' });
      await setFixture(page, 'server_upload_org_file', { result: uploaded });
      await page.locator('[data-testid=files-input]').setInputFiles({
        name: 'отчёт.pdf',
        mimeType: 'application/pdf',
        buffer: Buffer.from([0, 1, 255]),
      });
      await page.locator('.files-row[data-file=f3]').waitFor();
      assert.deepEqual(await argsOf(page, 'server_upload_org_file'), [
        { orgId: 'o1', channelId: 'c1', fileName: 'отчёт.pdf', mimeType: 'application/pdf', data: [0, 1, 255] },
      ]);
      await page.evaluate((file) => window.__lumoraDispatchEvent('org-file-uploaded', file), uploaded);
      assert.deepEqual(await page.locator('.files-row').evaluateAll((rows) => rows.map((row) => row.dataset.file)), [
        'f3',
        'f2',
        'f1',
      ]);
      await page.getByPlaceholder('Поиск по имени...').fill('  ОТЧЁТ ');
      assert.deepEqual(await page.locator('.files-name').allTextContents(), ['отчёт.pdf']);
      await page.screenshot({ path: join(screenshots, 'org-files.png') });
      await expectHealthy(page, errors);
      await context.close();
    });

    it('refuses a file over 100 MiB before sending it and shows a refused upload, leaving the list', async () => {
      const { page, errors, context } = await openFiles();
      await page.evaluate(() => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new ArrayBuffer(100 * 1024 * 1024 + 1)], 'big.bin'));
        const input = document.querySelector('[data-testid=files-input]');
        input.files = transfer.files;
        input.dispatchEvent(new Event('change', { bubbles: true }));
      });
      await page.getByText('Файл слишком большой (максимум 100 МБ)').waitFor();
      assert.deepEqual(await calls(page, 'server_upload_org_file'), []);
      await setFixture(page, 'server_upload_org_file', { error: 'Upload failed: forbidden' });
      // Without a type of its own the file goes as application/octet-stream.
      await page.locator('[data-testid=files-input]').setInputFiles({ name: 'a', mimeType: '', buffer: Buffer.from('x') });
      await page.locator('.files-error', { hasText: 'Upload failed: forbidden' }).waitFor();
      assert.equal((await argsOf(page, 'server_upload_org_file'))[0].mimeType, 'application/octet-stream');
      assert.equal(await page.locator('.files-row').count(), 2);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('downloads a file under its own name and deletes one after asking', async () => {
      const { page, errors, context } = await openFiles();
      await setFixture(page, 'server_get_org_file_content', { result: Buffer.from('таблица').toString('base64') });
      const [download] = await Promise.all([
        page.waitForEvent('download'),
        page.locator('.files-name', { hasText: 'план.xlsx' }).click(),
      ]);
      assert.equal(download.suggestedFilename(), 'план.xlsx');
      const saved = [];
      for await (const chunk of await download.createReadStream()) saved.push(chunk);
      assert.equal(Buffer.concat(saved).toString(), 'таблица');
      assert.deepEqual(await argsOf(page, 'server_get_org_file_content'), [{ url: 'http://127.0.0.1:9/api/v1/org-files/f2' }]);
      await setFixture(page, 'server_delete_org_file', { result: null });
      await page.locator('.files-row[data-file=f2] button[title="Удалить файл"]').click();
      await page.getByText('Удалить файл «план.xlsx»?').waitFor();
      await page.getByRole('button', { name: 'Подтвердить' }).click();
      await page.locator('.files-row[data-file=f2]').waitFor({ state: 'detached' });
      assert.deepEqual(await argsOf(page, 'server_delete_org_file'), [{ orgId: 'o1', channelId: 'c1', fileId: 'f2' }]);
      await expectHealthy(page, errors);
      await context.close();
    });
  });

  describe('the calendar', () => {
    const openCalendar = async (events) => {
      const opened = await openPage({
        fixtures: { ...fixtures, server_list_org_calendar: { result: events } },
        timezoneId: 'Europe/Moscow',
      });
      await opened.page.locator('.rail-org-button[title="Лесхоз"]').click();
      await opened.page.locator('.org-section-button[data-view=calendar]').click();
      await opened.page.locator('.calendar-grid').waitFor();
      return opened;
    };
    const [year, month, day] = moscowToday.split('-').map(Number);

    it('loads the shown month in local time and creates timed and all-day events', async () => {
      const { page, errors, context } = await openCalendar([calendarEvent('e1', 'Планёрка')]);
      const chip = page.locator(`.calendar-cell[data-day="${day}"] .calendar-chip`);
      await chip.waitFor();
      assert.equal(await chip.textContent(), '10:00 Планёрка');
      const first = new Date(Date.UTC(year, month - 1, 1) - 3 * 3600_000).toISOString();
      assert.equal((await argsOf(page, 'server_list_org_calendar'))[0].from, first);
      assert.deepEqual(await page.locator('.calendar-weekdays > div').allTextContents(), [
        'Пн',
        'Вт',
        'Ср',
        'Чт',
        'Пт',
        'Сб',
        'Вс',
      ]);

      await page.locator(`.calendar-cell[data-day="${day}"] .calendar-day`).click();
      await page.locator('.calendar-side .calendar-card', { hasText: 'Планёрка' }).waitFor();
      const created = calendarEvent('e2', 'Обед', { creator_pk: OWN, my_status: 'accepted' });
      await setFixture(page, 'server_create_org_calendar_event', { result: created });
      await page.getByRole('button', { name: '+ Добавить событие' }).click();
      await page.getByRole('button', { name: 'Создать', exact: true }).click();
      await page.getByText('Введите название').waitFor();
      await page.getByPlaceholder('Название *').fill('  Обед ');
      await page.locator('.calendar-invitees label', { hasText: 'Лиса' }).locator('input').check();
      await page.getByRole('button', { name: 'Создать', exact: true }).click();
      await page.locator('.new-event-dialog').waitFor({ state: 'detached' });
      await page.getByRole('button', { name: '+ Событие' }).click();
      await page.getByPlaceholder('Название *').fill('Праздник');
      await page.getByLabel('Весь день').check();
      await page.getByRole('button', { name: 'Создать', exact: true }).click();
      await page.locator('.new-event-dialog').waitFor({ state: 'detached' });
      const payloads = (await argsOf(page, 'server_create_org_calendar_event')).map((call) => call.payload);
      assert.deepEqual(payloads, [
        {
          title: 'Обед',
          description: '',
          location: '',
          is_all_day: false,
          start_at: `${moscowToday}T06:00:00.000Z`,
          end_at: `${moscowToday}T07:00:00.000Z`,
          attendee_pks: [PEER],
        },
        {
          title: 'Праздник',
          description: '',
          location: '',
          is_all_day: true,
          start_at: `${moscowToday}T00:00:00.000Z`,
          end_at: `${moscowToday}T23:59:59.000Z`,
          attendee_pks: [],
        },
      ]);
      await page.screenshot({ path: join(screenshots, 'org-calendar.png') });

      await page.locator('.calendar-header button[title="Предыдущий месяц"]').click();
      const previous = new Date(Date.UTC(year, month - 2, 1) - 3 * 3600_000).toISOString();
      await page.waitForFunction(
        (from) => window.__bridgeCalls.some((c) => c.cmd === 'server_list_org_calendar' && c.args.from === from),
        previous,
      );
      assert.equal(await page.locator('.calendar-side').count(), 0);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('answers an invitation, keeping the dialog open with the refusal when the service refuses', async () => {
      const { page, errors, context } = await openCalendar([calendarEvent('e1', 'Планёрка', { location: 'Дупло' })]);
      await page.locator('.calendar-chip', { hasText: 'Планёрка' }).click();
      const dialog = page.locator('.event-dialog');
      await dialog.getByText('🕐 10:00 – 11:00').waitFor();
      assert.equal(await dialog.locator('.calendar-my-answer b').textContent(), '⏳ Ожидает');
      assert.equal(await dialog.getByRole('button', { name: '🗑 Удалить' }).count(), 0);
      await setFixture(page, 'server_rsvp_org_calendar_event', { error: 'event not found' });
      await dialog.getByRole('button', { name: '❌ Отклонить' }).click();
      await dialog.getByText('event not found').waitFor();
      assert.equal(await dialog.locator('.calendar-my-answer b').textContent(), '⏳ Ожидает');
      await setFixture(page, 'server_rsvp_org_calendar_event', { result: null });
      await dialog.getByRole('button', { name: '❌ Отклонить' }).click();
      await dialog.waitFor({ state: 'detached' });
      assert.deepEqual((await argsOf(page, 'server_rsvp_org_calendar_event')).at(-1), {
        orgId: 'o1',
        eventId: 'e1',
        status: 'declined',
      });
      await page.locator(`.calendar-cell[data-day="${day}"] .calendar-day`).click();
      await page.locator('.calendar-card-answer', { hasText: '❌ Отклонено · 2 участн.' }).waitFor();
      await expectHealthy(page, errors);
      await context.close();
    });
  });
}
