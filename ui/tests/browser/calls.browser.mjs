// One-to-one calls between two Chromium pages with fake camera and microphone:
// the caller's chat pop-out and the callee's main window, each with the
// stand-in bridge, the signals relayed between them as the service would.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { dispatchTo, relayBetween, sum, waitForStats } from './mediaPages.mjs';
import { NATIVE_PEER, startNativePeer } from './nativePeer.mjs';
import { chat, contact } from './records.mjs';

const BEAR = 'BearKey111';
const FOX = 'Peer7';
const STAND_IN_SIGNATURE = 'c3RhbmQtaW4=';
const CALL_COMMANDS = ['send_call_invite', 'send_call_answer', 'send_call_ice', 'send_call_hangup'];

const chatFixtures = {
  get_messages: { result: [] },
  mark_read: { result: null },
  get_reactions: { result: [] },
  send_typing: { result: null },
  get_pinnable_messages: { result: [] },
};

// What the service and the native side make of each call command: the
// description signed (here with a stand-in signature the native check
// "passes"), the frame delivered to the peer as its event. `tamper` may
// change a delivery on its way.
function callRoute(tamper = (delivery) => delivery) {
  return (from, cmd, args) => {
    const signed = (description) => ({ ...description, signature: STAND_IN_SIGNATURE });
    const deliveries = {
      send_call_invite: () => ({
        event: 'call-invite',
        payload: { from_pk: from, call_type: args.callType, data: signed(args.offer), verdict: 'verified' },
      }),
      send_call_answer: () => ({
        event: 'call-answer',
        payload: { from_pk: from, data: signed(args.answer), verdict: 'verified' },
      }),
      send_call_ice: () => ({ event: 'call-ice', payload: { from_pk: from, data: args.candidate } }),
      send_call_hangup: () => ({ event: 'call-hangup', payload: { from_pk: from, reason: args.reason } }),
    };
    const delivery = tamper({ to: args.toPk, ...deliveries[cmd]() }, cmd);
    return delivery ? [delivery] : [];
  };
}

export default function registerCallSuites({ openPage, calls, expectHealthy }) {
  // The fox's main window, which the bear calls.
  const openCallee = () =>
    openPage({
      fixtures: {
        ...chatFixtures,
        get_identity: { result: { nickname: 'Лиса', public_key: FOX, has_identity: true } },
        get_contacts: { result: [contact(BEAR, 'Медведь')] },
        get_chats: { result: [chat(3, { peer_key: BEAR })] },
        server_status: { result: { connected: true, authenticated: true, public_key: FOX } },
      },
    });

  // The bear calls from its chat with the fox; the fox has its main window.
  async function openPair(route = callRoute()) {
    const caller = await openPage({
      path: '/index.html?chat=7',
      fixtures: {
        ...chatFixtures,
        get_contacts: { result: [contact(FOX, 'Лиса')] },
        get_chats: { result: [chat(7, { peer_key: FOX })] },
      },
    });
    const callee = await openCallee();
    await caller.page.locator('.chat-title', { hasText: 'Лиса' }).waitFor();
    // The callee knows its contacts before anyone rings.
    await callee.page.waitForFunction(() => window.__bridgeCalls.some((call) => call.cmd === 'get_contacts'));
    await callee.page.waitForTimeout(200);
    await relayBetween(
      new Map([
        [BEAR, caller.page],
        [FOX, callee.page],
      ]),
      CALL_COMMANDS,
      route,
    );
    const close = async () => {
      await caller.context.close();
      await callee.context.close();
    };
    return { caller, callee, close };
  }

  const overlay = (page) => page.locator('.call-overlay');
  const status = (page) => page.locator('.call-overlay .call-status');
  const button = (page, title) => page.locator(`.call-overlay button[title="${title}"]`);

  async function connect(caller, callee, kind) {
    await caller.page.locator(`button[title="${kind === 'video' ? 'Видеозвонок' : 'Голосовой звонок'}"]`).click();
    await status(caller.page).filter({ hasText: 'Исходящий звонок…' }).waitFor();
    await status(callee.page)
      .filter({ hasText: kind === 'video' ? '📹 Видеозвонок' : '📞 Голосовой звонок' })
      .waitFor();
    await button(callee.page, 'Принять').click();
    // Active on both sides: the timer shows.
    await status(caller.page)
      .filter({ hasText: /^\d\d:\d\d$/ })
      .waitFor();
    await status(callee.page)
      .filter({ hasText: /^\d\d:\d\d$/ })
      .waitFor();
  }

  const energy = async (page) => sum(await waitForStats(page, 'audio', (stats) => stats.length > 0, 'no audio stream'), 'energy');
  const localTracksEnabled = (page, kind) =>
    page.evaluate(
      (wanted) =>
        window.__peerConnections.flatMap((connection) =>
          connection
            .getSenders()
            .filter((sender) => sender.track?.kind === wanted)
            .map((sender) => sender.track.enabled),
        ),
      kind,
    );

  describe('one-to-one calls in Chromium', () => {
    it('a voice call carries the voice both ways, mutes and unmutes, and ends from the callee', async () => {
      const { caller, callee, close } = await openPair();
      await connect(caller, callee, 'audio');
      // A voice call has no video area and no camera button.
      assert.equal(await caller.page.locator('.call-overlay video').count(), 0);
      assert.equal(await button(caller.page, 'Выключить камеру').count(), 0);
      for (const page of [caller.page, callee.page]) {
        await waitForStats(page, 'audio', (stats) => sum(stats, 'packets') > 20 && sum(stats, 'energy') > 0, 'no voice heard');
      }

      await button(caller.page, 'Выключить микрофон').click();
      await button(caller.page, 'Включить микрофон').waitFor();
      assert.deepEqual(await localTracksEnabled(caller.page, 'audio'), [false]);
      // Silence from here on: the callee's heard energy stops growing.
      await callee.page.waitForTimeout(700);
      const mutedFrom = await energy(callee.page);
      await callee.page.waitForTimeout(1500);
      assert.ok((await energy(callee.page)) - mutedFrom < 1e-6, 'voice heard while muted');

      await button(caller.page, 'Включить микрофон').click();
      assert.deepEqual(await localTracksEnabled(caller.page, 'audio'), [true]);
      const unmutedFrom = await energy(callee.page);
      await waitForStats(callee.page, 'audio', (stats) => sum(stats, 'energy') > unmutedFrom, 'no voice after unmuting');

      await button(callee.page, 'Завершить').click();
      await status(caller.page).filter({ hasText: 'Звонок завершён' }).waitFor();
      await overlay(caller.page).waitFor({ state: 'detached' });
      await overlay(callee.page).waitFor({ state: 'detached' });
      const states = await caller.page.evaluate(() => window.__peerConnections.map((connection) => connection.connectionState));
      assert.deepEqual(states, ['closed']);
      assert.deepEqual(
        (await calls(callee.page, 'send_call_hangup')).map((call) => call.args),
        [{ toPk: BEAR, reason: 'hangup' }],
      );
      await expectHealthy(caller.page, caller.errors);
      await expectHealthy(callee.page, callee.errors);
      await close();
    });

    it('a video call shows the remote camera, turns the camera off and on, and ends from the caller', async () => {
      const { caller, callee, close } = await openPair();
      await connect(caller, callee, 'video');
      for (const page of [caller.page, callee.page]) {
        await waitForStats(page, 'video', (stats) => sum(stats, 'frames') > 10, 'no video decoded');
        await page.waitForFunction(() => document.querySelector('.call-remote-video')?.videoWidth > 0);
      }
      await button(caller.page, 'Выключить камеру').click();
      await button(caller.page, 'Включить камеру').waitFor();
      assert.deepEqual(await localTracksEnabled(caller.page, 'video'), [false]);
      await button(caller.page, 'Включить камеру').click();
      assert.deepEqual(await localTracksEnabled(caller.page, 'video'), [true]);

      await button(caller.page, 'Завершить').click();
      await overlay(callee.page).waitFor({ state: 'detached' });
      await overlay(caller.page).waitFor({ state: 'detached' });
      assert.equal((await calls(caller.page, 'send_call_hangup')).length, 1);
      await close();
    });

    it('a declined call sends one hang-up with reason "declined" and closes both sides', async () => {
      const { caller, callee, close } = await openPair();
      await caller.page.locator('button[title="Голосовой звонок"]').click();
      await button(callee.page, 'Отклонить').click();
      await overlay(callee.page).waitFor({ state: 'detached' });
      await overlay(caller.page).waitFor({ state: 'detached' });
      assert.deepEqual(
        (await calls(callee.page, 'send_call_hangup')).map((call) => call.args),
        [{ toPk: BEAR, reason: 'declined' }],
      );
      await close();
    });

    it('an invitation from someone who is no contact never rings', async () => {
      const { callee, close } = await openPair();
      await dispatchTo(callee.page, 'call-invite', {
        from_pk: 'Stranger9',
        call_type: 'audio',
        data: { type: 'offer', sdp: 'v=0', signature: STAND_IN_SIGNATURE },
        verdict: 'verified',
      });
      await callee.page.waitForTimeout(500);
      assert.equal(await overlay(callee.page).count(), 0);
      await close();
    });

    it('an offer whose signature fails is refused; one that is not signed is taken under a warning', async () => {
      // The service changed the caller's SDP: the native check fails.
      const forged = await openPair(
        callRoute((delivery, cmd) =>
          cmd === 'send_call_invite'
            ? {
                ...delivery,
                payload: {
                  ...delivery.payload,
                  data: { ...delivery.payload.data, sdp: `${delivery.payload.data.sdp}a=x\r\n` },
                  verdict: 'refused',
                },
              }
            : delivery,
        ),
      );
      await forged.caller.page.locator('button[title="Голосовой звонок"]').click();
      await forged.callee.page.locator('.call-error', { hasText: 'Звонок отклонён: подпись не прошла проверку' }).waitFor();
      assert.equal(await button(forged.callee.page, 'Принять').count(), 0);
      assert.equal(await forged.callee.page.evaluate(() => window.__peerConnections.length), 0);
      // The caller is told and stops ringing.
      await overlay(forged.caller.page).waitFor({ state: 'detached' });
      await forged.close();

      // A peer that does not sign: the call goes through, marked.
      const unsigned = await openPair(
        callRoute((delivery) => {
          const data = delivery.payload.data;
          if (!data?.signature) return delivery;
          const { signature: _dropped, ...bare } = data;
          return { ...delivery, payload: { ...delivery.payload, data: bare, verdict: 'unsigned' } };
        }),
      );
      await connect(unsigned.caller, unsigned.callee, 'audio');
      for (const page of [unsigned.caller.page, unsigned.callee.page]) {
        await page.locator('.call-warning', { hasText: 'Подпись не проверена' }).waitFor();
        await waitForStats(page, 'audio', (stats) => sum(stats, 'packets') > 0, 'no voice without signatures');
      }
      await unsigned.close();
    });
  });

  describe('a call between Chromium and the native engine', () => {
    // The bear is the native engine and calls; the fox's page answers with the
    // standard engine. Candidates go as their standard JSON, descriptions as {type, sdp}.
    it(
      'carries voice and picture both ways and ends on the page’s hang-up',
      { skip: !NATIVE_PEER && 'LUMORA_NATIVE_PEER is not set' },
      async () => {
        const native = startNativePeer();
        const callee = await openCallee();
        try {
          await callee.page.waitForFunction(() => window.__bridgeCalls.some((call) => call.cmd === 'get_contacts'));
          await callee.page.waitForTimeout(200);
          await relayBetween(new Map([[FOX, callee.page]]), CALL_COMMANDS, (_from, cmd, args) => {
            if (args.toPk !== BEAR) return { error: 'no such peer' };
            if (cmd === 'send_call_answer') native.send({ answer: { type: args.answer.type, sdp: args.answer.sdp } });
            if (cmd === 'send_call_ice') native.send({ candidate: args.candidate });
            if (cmd === 'send_call_hangup') native.send({ hangup: true });
            return [];
          });
          // The service relays the caller's frames in the order it sent them: its
          // candidates, which its engine tells beside the offer, follow the invite.
          let inviteDelivered;
          const invited = new Promise((resolve) => (inviteDelivered = resolve));
          native.onLine((line) => {
            if (!line.candidate) return;
            void invited.then(() => dispatchTo(callee.page, 'call-ice', { from_pk: BEAR, data: line.candidate })).catch(() => {});
          });
          const offer = await native.next('offer');
          await dispatchTo(callee.page, 'call-invite', {
            from_pk: BEAR,
            call_type: 'video',
            data: { ...offer, signature: STAND_IN_SIGNATURE },
            verdict: 'verified',
          });
          inviteDelivered();
          await button(callee.page, 'Принять').click();

          // The native peer is a sanitized build: on a machine whose cores are all
          // busy, its connection takes far longer than a page's.
          const nativeLimit = 90_000;
          await waitForStats(
            callee.page,
            'audio',
            (stats) => sum(stats, 'energy') > 0,
            'no tone from the native engine',
            nativeLimit,
          );
          await waitForStats(
            callee.page,
            'video',
            (stats) => sum(stats, 'frames') > 10,
            'no picture from the native engine',
            nativeLimit,
          );
          // The candidates the engine trickled behind its invite reached the link, which did not
          // have to learn the engine's addresses from its checks alone.
          const remoteCandidates = await callee.page.evaluate(async () => {
            const types = [];
            for (const connection of window.__peerConnections)
              (await connection.getStats()).forEach(
                (entry) => entry.type === 'remote-candidate' && types.push(entry.candidateType),
              );
            return types;
          });
          assert.ok(remoteCandidates.includes('host'), `the engine's candidates were lost: ${JSON.stringify(remoteCandidates)}`);
          await callee.page.waitForFunction(() => document.querySelector('.call-remote-video')?.videoWidth === 640);
          // Chromium's fake devices: a beep and a 640x480 picture.
          const deadline = Date.now() + 30_000;
          let received = await native.stats();
          while ((received.audioPeakDb <= -30 || received.videoFrames < 10) && Date.now() < deadline) {
            await new Promise((resolve) => setTimeout(resolve, 250));
            received = await native.stats();
          }
          assert.ok(received.audioPeakDb > -30, `no sound at the native engine: ${JSON.stringify(received)}`);
          assert.ok(
            received.videoFrames >= 10 && received.videoWidth > 0,
            `no picture at the native engine: ${JSON.stringify(received)}`,
          );

          await button(callee.page, 'Завершить').click();
          assert.equal(await native.next('closed'), true, 'the native engine keeps a device open');
          await native.exited;
          await overlay(callee.page).waitFor({ state: 'detached' });
          await expectHealthy(callee.page, callee.errors);
        } finally {
          native.kill();
          await callee.context.close();
        }
      },
    );
  });
}
