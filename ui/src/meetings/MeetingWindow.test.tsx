import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMediaEngine } from '../media/currentEngine';
import type { MediaEngine } from '../media/mediaEngine';
import { createOrgSlice } from '../org/orgSlice';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { MeetingWindow } from './MeetingWindow';
import { SignalInbox } from './signalInbox';

let bridge: FakeBridge;
let store: AppStore;
const meeting = { id: 'm1', channel_id: 'c1', created_by: 'my-key', participants: [{ user_pk: 'my-key', nickname: 'Я' }] };

beforeEach(() => {
  bridge = installFakeBridge().answer('get_meeting_notes', '').answer('save_meeting_notes', null);
  // No devices: the window only receives, and nobody else is listed to connect to.
  installMediaEngine({
    captureUserMedia: () => Promise.reject(new Error('Нет доступа к микрофону/камере')),
    captureScreen: () => Promise.reject(new Error('no')),
    createPeerLink: () => {
      throw new Error('no peer is listed');
    },
  } as MediaEngine);
  store = createAppStore([createOrgSlice]);
  store.setState({ identity: { nickname: 'Я', public_key: 'my-key' }, activeMeeting: meeting, inMeeting: true } as never);
});
afterEach(cleanup);

async function open() {
  const onLeave = vi.fn();
  render(
    <StoreProvider store={store}>
      <MeetingWindow orgId="o1" meeting={meeting} signals={new SignalInbox()} onLeave={onLeave} />
    </StoreProvider>,
  );
  await act(() => settle());
  return onLeave;
}

const inMeeting = () => (store.getState() as unknown as { inMeeting: boolean }).inMeeting;
const activeMeeting = () => (store.getState() as unknown as { activeMeeting: unknown }).activeMeeting;

describe('the meeting window', () => {
  it('says in one line that its signals are not end-to-end encrypted', async () => {
    await open();
    expect(document.querySelectorAll('.meeting-privacy')).toHaveLength(1);
    expect(document.querySelector('.meeting-privacy')?.textContent).toContain('Без сквозного шифрования');
  });

  it.each([
    ['Покинуть', 'server_leave_meeting', { inMeeting: false, activeMeeting: meeting }],
    ['Закрыть', 'server_leave_meeting', { inMeeting: false, activeMeeting: meeting }],
    ['Завершить для всех', 'server_end_meeting', { inMeeting: false, activeMeeting: null }],
  ])('"%s" goes through the store, which clears the in-meeting state', async (title, command, after) => {
    bridge.answer(command, null);
    const onLeave = await open();
    await act(async () => {
      fireEvent.click(screen.getByTitle(title));
      await settle();
    });
    expect(bridge.callsOf(command)).toEqual([{ orgId: 'o1', meetingId: 'm1' }]);
    expect({ inMeeting: inMeeting(), activeMeeting: activeMeeting() }).toEqual(after);
    expect(onLeave).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['Покинуть', 'server_leave_meeting'],
    ['Завершить для всех', 'server_end_meeting'],
  ])('stays open when "%s" fails, in the meeting still', async (title, command) => {
    bridge.fail(command, 'Not connected to server');
    const onLeave = await open();
    await act(async () => {
      fireEvent.click(screen.getByTitle(title));
      await settle();
    });
    expect(onLeave).not.toHaveBeenCalled();
    expect(inMeeting()).toBe(true);
    expect(screen.getByRole('dialog', { name: 'Видеоконференция' })).toBeTruthy();
  });

  it.each([
    ['a session that cannot share its screen', 'Показ экрана недоступен в сеансе Wayland', true],
    ['a session that can', null, false],
  ])('the screen button in %s', async (_, reason, disabled) => {
    installMediaEngine({
      captureUserMedia: () => Promise.reject(new Error('Нет доступа к микрофону/камере')),
      captureScreen: () => Promise.reject(new Error('no')),
      screenSharingUnavailable: () => Promise.resolve(reason),
      createPeerLink: () => {
        throw new Error('no peer is listed');
      },
    } as MediaEngine);
    await open();
    const button = screen.getByTitle(reason ?? 'Показать экран') as HTMLButtonElement;
    expect(button.disabled).toBe(disabled);
    expect(button.getAttribute('aria-label')).toBe(reason ?? 'Показать экран');
  });

  it('names each control apart, starts the focus on the microphone and keeps Tab inside', async () => {
    await open();
    const dialog = screen.getByRole('dialog', { name: 'Видеоконференция' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    const microphone = screen.getByRole('button', { name: 'Выключить микрофон' });
    expect(screen.getByRole('button', { name: 'Выключить камеру' })).toBeTruthy();
    // The pointer's tooltips stay as they were.
    expect([microphone.title, screen.getByRole('button', { name: 'Выключить камеру' }).title]).toEqual([
      'Выключить',
      'Выключить',
    ]);
    expect(document.activeElement).toBe(microphone);
    for (let stop = 0; stop < 20; stop += 1) {
      fireEvent.keyDown(document.activeElement as Element, { key: 'Tab', shiftKey: stop % 4 === 3 });
      expect(dialog.contains(document.activeElement)).toBe(true);
    }
  });

  it('closes the side panel on Esc and leaves the meeting only by its own buttons', async () => {
    await open();
    const chat = screen.getByRole('button', { name: 'Чат встречи' });
    expect(chat.getAttribute('aria-pressed')).toBe('false');
    fireEvent.click(chat);
    expect(screen.getByRole('complementary', { name: 'Чат встречи' })).toBeTruthy();
    expect(chat.getAttribute('aria-pressed')).toBe('true');
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(screen.queryByRole('complementary', { name: 'Чат встречи' })).toBeNull();
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    await act(() => settle());
    expect(bridge.callsOf('server_leave_meeting')).toEqual([]);
    expect(inMeeting()).toBe(true);
  });
});
