// Meetings of three Chromium pages with fake cameras: each page holds only the
// meeting window (its own harness build), the signals, broadcasts and
// participant updates relayed between them as the service would.
import assert from 'node:assert/strict';
import { mkdtempSync, renameSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { dispatchTo, relayBetween } from './mediaPages.mjs';
import { serveBuild } from './staticServer.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const uiRoot = join(here, '..', '..');
const ORG = 'org1';
// In key order: Alder yields to Birch and Cedar, Birch to Cedar.
const KEYS = { alder: 'KeyAlder', birch: 'KeyBirch', cedar: 'KeyCedar' };
const NICKS = { KeyAlder: 'Ольха', KeyBirch: 'Берёза', KeyCedar: 'Кедр' };
const MEETING_COMMANDS = [
  'server_send_meeting_signal',
  'server_send_meeting_broadcast',
  'server_leave_meeting',
  'server_end_meeting',
];

// The service's side of one meeting: who takes part, and what reaches whom.
function meetingService(createdBy) {
  const meeting = { id: 'm1', channel_id: 'ch1', created_by: createdBy, participants: [], ended: false };
  const record = () => ({
    ...meeting,
    participants: meeting.participants.map((key) => ({ user_pk: key, nickname: NICKS[key] })),
  });
  const toOthers = (from, event, payload) =>
    meeting.participants.filter((key) => key !== from).map((to) => ({ to, event, payload }));
  return {
    meeting,
    record,
    join(key) {
      meeting.participants.push(key);
      return toOthers(key, 'org-meeting-update', { type: 'org_meeting_join', payload: record() });
    },
    route(from, cmd, args) {
      if (!meeting.participants.includes(from)) return { error: 'not in this meeting' };
      if (cmd === 'server_send_meeting_signal') {
        if (!meeting.participants.includes(args.toPk)) return [];
        const payload = { org_id: ORG, meeting_id: args.meetingId, from_pk: from, data: args.data };
        return [{ to: args.toPk, event: 'org-meeting-signal', payload: { type: `org_meeting_${args.signalType}`, payload } }];
      }
      if (cmd === 'server_send_meeting_broadcast') {
        const payload = { ...args.payload, meeting_id: meeting.id, sender_pk: from, from_pk: from };
        return toOthers(from, 'org-meeting', { type: args.msgType, payload });
      }
      if (cmd === 'server_leave_meeting') {
        meeting.participants = meeting.participants.filter((key) => key !== from);
        return toOthers(from, 'org-meeting-update', { type: 'org_meeting_leave', payload: record() });
      }
      return [];
    },
  };
}

export default function registerMeetingSuites({ openPage, calls, expectHealthy }) {
  let harness;
  let outDir;

  const openMember = (key, view = {}) =>
    openPage({
      ...view,
      origin: harness.url,
      path: `/?key=${key}&nick=${encodeURIComponent(NICKS[key])}`,
      ready: 'html',
      fixtures: {
        get_meeting_notes: { result: '' },
        save_meeting_notes: { result: null },
        server_create_org_task: { result: { id: 't1' } },
      },
    });

  const deliver = (pages, deliveries) =>
    Promise.all(deliveries.map(({ to, event, payload }) => dispatchTo(pages.get(to), event, payload)));

  // The keys whose tiles play a stream with decoded frames on this page.
  const playingKeys = (page) =>
    page.evaluate(() =>
      [...document.querySelectorAll('.meeting-tile')]
        .filter((tile) => {
          const video = tile.querySelector('video');
          return video && !video.muted && video.videoWidth > 0 && video.getVideoPlaybackQuality().totalVideoFrames > 0;
        })
        .map((tile) => tile.dataset.key)
        .sort(),
    );

  async function waitPlaying(page, keys, what) {
    // Polled, so it ends as soon as every stream plays; the bound leaves room for three
    // pages negotiating on a machine whose every core is busy.
    const deadline = Date.now() + 120_000;
    let seen;
    while (Date.now() < deadline) {
      seen = await playingKeys(page);
      if (JSON.stringify(seen) === JSON.stringify([...keys].sort())) return;
      await new Promise((resolve) => setTimeout(resolve, 300));
    }
    const links = await page.evaluate(() =>
      window.__peerConnections.map((connection) => `${connection.signalingState}/${connection.connectionState}`),
    );
    assert.fail(`${what}: playing ${JSON.stringify(seen)}, wanted ${JSON.stringify(keys)}; links ${links.join(', ')}`);
  }

  // The frames a tile has played so far.
  const framesOf = (page, key) =>
    page.evaluate(
      (wanted) =>
        document.querySelector(`.meeting-tile[data-key="${wanted}"] video`)?.getVideoPlaybackQuality().totalVideoFrames ?? 0,
      key,
    );

  describe('the meeting window in Chromium', () => {
    // The harness page is built on its own and served as the page of its build.
    before(async () => {
      outDir = mkdtempSync(join(tmpdir(), 'lumora-meeting-harness-'));
      await build({
        root: uiRoot,
        configFile: join(uiRoot, 'vite.config.ts'),
        logLevel: 'warn',
        build: { outDir, emptyOutDir: true, rollupOptions: { input: join(here, 'harness', 'meeting.html') } },
      });
      renameSync(join(outDir, 'tests', 'browser', 'harness', 'meeting.html'), join(outDir, 'index.html'));
      harness = await serveBuild(outDir);
    });
    after(async () => {
      await harness?.close();
      if (outDir) rmSync(outDir, { recursive: true, force: true });
    });

    it('connects three participants joining one after another, and a leaver who comes back', async () => {
      const service = meetingService(KEYS.alder);
      const members = new Map();
      const opened = [];
      for (const key of Object.values(KEYS)) {
        const member = await openMember(key);
        members.set(key, member.page);
        opened.push(member);
      }
      await relayBetween(members, MEETING_COMMANDS, service.route);

      // Each joins and opens its window while the others learn of it at the
      // same moment, so that their offers cross.
      const join = async (key) => {
        const updates = service.join(key);
        const record = service.record();
        await Promise.all([
          members.get(key).evaluate(([org, meeting]) => window.__meetings.open(org, meeting), [ORG, record]),
          deliver(members, updates),
        ]);
      };
      await join(KEYS.alder);
      await members.get(KEYS.alder).locator('.meeting-window').waitFor();
      await join(KEYS.birch);
      await join(KEYS.cedar);

      const others = (key) => Object.values(KEYS).filter((other) => other !== key);
      for (const key of Object.values(KEYS)) await waitPlaying(members.get(key), others(key), `${key} before the leave`);
      for (const page of members.values()) {
        assert.equal(await page.locator('.meeting-count').textContent(), '3 участник(а)');
        assert.equal(
          await page.evaluate(
            () => getComputedStyle(document.querySelector('.meeting-grid')).gridTemplateColumns.split(' ').length,
          ),
          2,
        );
      }
      // Only the one who started it may end it for everybody.
      assert.equal(await members.get(KEYS.alder).locator('button[title="Завершить для всех"]').count(), 1);
      assert.equal(await members.get(KEYS.birch).locator('button[title="Завершить для всех"]').count(), 0);

      // A raised hand and a chat line reach the others with the sender's name.
      const birch = members.get(KEYS.birch);
      await birch.locator('button[title="Поднять руку"]').click();
      await birch.locator('button[title="Чат встречи"]').click();
      await birch.getByPlaceholder('Сообщение...').fill('всем привет');
      await birch.getByPlaceholder('Сообщение...').press('Enter');
      const cedar = members.get(KEYS.cedar);
      await cedar.locator(`.meeting-tile[data-key="${KEYS.birch}"] .meeting-tile-name`, { hasText: 'Берёза ✋' }).waitFor();
      await cedar.locator('.meeting-chat-dot').waitFor();
      await cedar.locator('button[title="Чат встречи"]').click();
      await cedar.locator('.meeting-chat-message', { hasText: 'всем привет' }).getByText('Берёза').waitFor();

      // Cedar leaves: its media stops and its window closes; the others are told.
      await cedar.locator('button[title="Покинуть"]').click();
      await cedar.locator('.meeting-window').waitFor({ state: 'detached' });
      assert.equal(await cedar.evaluate(() => window.__meetings.closedByWindow), 1);
      assert.deepEqual(
        await cedar.evaluate(() => [...new Set(window.__peerConnections.map((connection) => connection.connectionState))]),
        ['closed'],
      );
      for (const key of [KEYS.alder, KEYS.birch]) {
        await members.get(key).locator('.meeting-count', { hasText: '2 участник(а)' }).waitFor();
        // Its tile goes with it, its last picture too.
        await members.get(key).locator(`.meeting-tile[data-key="${KEYS.cedar}"]`).waitFor({ state: 'detached' });
      }
      const framesBefore = await framesOf(members.get(KEYS.alder), KEYS.cedar);

      // And comes back: every pair is connected again, with fresh streams.
      await join(KEYS.cedar);
      for (const key of Object.values(KEYS)) await waitPlaying(members.get(key), others(key), `${key} after the rejoin`);
      await members
        .get(KEYS.alder)
        .waitForFunction(
          ([wanted, before]) =>
            (document.querySelector(`.meeting-tile[data-key="${wanted}"] video`)?.getVideoPlaybackQuality().totalVideoFrames ??
              0) > before,
          [KEYS.cedar, framesBefore],
        );
      assert.deepEqual(
        (await calls(cedar, 'server_leave_meeting')).map((call) => call.args),
        [{ orgId: ORG, meetingId: 'm1' }],
      );
      for (const member of opened) await expectHealthy(member.page, member.errors);
      for (const member of opened) await member.context.close();
    });

    // The desktop's 150 % text zooms the whole page: a window of two thirds the size
    // in pixels half as large again.
    for (const [name, view] of [
      ['1280×800', { viewport: { width: 1280, height: 800 } }],
      ['150 % text', { viewport: { width: 853, height: 533 }, deviceScaleFactor: 1.5 }],
    ]) {
      it(`lays three participants out at ${name} with no tile over another and every name shown`, async () => {
        const service = meetingService(KEYS.alder);
        const members = new Map();
        const opened = [];
        for (const key of Object.values(KEYS)) {
          const member = await openMember(key, view);
          members.set(key, member.page);
          opened.push(member);
        }
        await relayBetween(members, MEETING_COMMANDS, service.route);
        for (const key of Object.values(KEYS)) {
          const updates = service.join(key);
          await members.get(key).evaluate(([org, meeting]) => window.__meetings.open(org, meeting), [ORG, service.record()]);
          await deliver(members, updates);
        }
        const alder = members.get(KEYS.alder);
        await waitPlaying(alder, [KEYS.birch, KEYS.cedar], `alder at ${name}`);
        const layout = await alder.evaluate(() => {
          const tiles = [...document.querySelectorAll('.meeting-tile')];
          const boxes = tiles.map((tile) => tile.getBoundingClientRect());
          const overlaps = [];
          boxes.forEach((a, i) =>
            boxes.slice(i + 1).forEach((b, j) => {
              if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5)
                overlaps.push([tiles[i].dataset.key, tiles[i + 1 + j].dataset.key]);
            }),
          );
          const hiddenNames = tiles
            .map((tile, index) => {
              const label = tile.querySelector('.meeting-tile-name');
              label.scrollIntoView({ block: 'nearest' });
              const box = label.getBoundingClientRect();
              const tileBox = tile.getBoundingClientRect();
              const inside =
                box.left >= tileBox.left && box.right <= tileBox.right && box.top >= tileBox.top && box.bottom <= tileBox.bottom;
              const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
              const seen = inside && label.scrollWidth <= label.clientWidth && (hit === label || label.contains(hit));
              return seen ? null : `${tiles[index].dataset.key}: ${label.textContent}`;
            })
            .filter(Boolean);
          const ratios = boxes.map((box) => Math.round((box.width / box.height) * 100) / 100);
          return { count: tiles.length, overlaps, hiddenNames, ratios };
        });
        assert.equal(layout.count, 3);
        assert.deepEqual(layout.overlaps, []);
        assert.deepEqual(layout.hiddenNames, []);
        for (const ratio of layout.ratios) assert.ok(Math.abs(ratio - 16 / 9) < 0.02, `a tile of ratio ${ratio}`);
        for (const member of opened) await expectHealthy(member.page, member.errors);
        for (const member of opened) await member.context.close();
      });
    }

    it('keeps notes through the native store and stays open when the leave call fails', async () => {
      const service = meetingService(KEYS.birch);
      const member = await openMember(KEYS.alder);
      const { page } = member;
      await page.evaluate(() => {
        window.__fixtures.get_meeting_notes = { result: 'прошлые заметки' };
      });
      await relayBetween(new Map([[KEYS.alder, page]]), MEETING_COMMANDS, () => ({ error: 'Not connected' }));
      service.join(KEYS.alder);
      await page.evaluate(([org, meeting]) => window.__meetings.open(org, meeting), [ORG, service.record()]);
      await page.locator('button[title="Заметки встречи"]').click();
      const notes = page.getByPlaceholder('Пишите заметки здесь...');
      await page.waitForFunction(() => document.querySelector('textarea')?.value === 'прошлые заметки');
      await notes.fill('итог: выпускаем');
      const saved = await calls(page, 'save_meeting_notes');
      assert.deepEqual(saved.at(-1).args, { meetingId: 'm1', notes: 'итог: выпускаем' });
      assert.equal(
        await page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith('meeting_notes')).length),
        0,
      );

      // The service did not take the leave: the user is still in the meeting, and the window stays.
      await page.locator('button[title="Покинуть"]').click();
      await page.getByText('Не удалось покинуть встречу').waitFor();
      assert.equal(await page.locator('.meeting-window').count(), 1);
      assert.equal(await page.evaluate(() => window.__meetings.closedByWindow), 0);
      await member.context.close();
    });
  });
}
