import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from './App';
import { installMediaEngine } from './media/currentEngine';
import type { MediaEngine } from './media/mediaEngine';
import { installFakeAudio } from './test/fakeAudio';
import { installFakeBridge, settle, type FakeBridge } from './test/fakeBridge';
import { chat, contact, settings } from './test/fixtures';
import { setPageVisibility } from './test/visibility';
import type { CallOverlayProps, ShellViews } from './viewSlots/shellViews';

let bridge: FakeBridge;

const page = (name: string) => () => <div>{name}</div>;
const views = (extra: Partial<ShellViews['pages']> = {}): ShellViews => ({
  pages: { onboarding: page('ONBOARDING'), main: page('MAIN'), ...extra },
  chatView: page('CHAT VIEW'),
  hotkeyHelp: page('HELP'),
});

async function flush() {
  await act(async () => {
    await settle(40);
  });
}

async function mount(options: { search?: string; shellViews?: ShellViews } = {}) {
  const result = render(<App views={options.shellViews ?? views()} search={options.search ?? ''} />);
  await flush();
  return result;
}

function withIdentity(hasIdentity = true) {
  bridge.answer('get_identity', { nickname: 'me', public_key: 'my-key', has_identity: hasIdentity });
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  setPageVisibility('visible');
  window.matchMedia = (() => ({ matches: true, addEventListener() {}, removeEventListener() {} })) as never;
  installFakeAudio();
  bridge = installFakeBridge()
    .answer('get_settings', settings())
    .answer('get_contacts', [contact('friend')])
    .answer('get_chats', [chat(7, { unread_count: 3 }), chat(8, { unread_count: 4 })])
    .answer('get_contact_requests', [])
    .answer('get_messages', [])
    .answer('get_reactions', [])
    .answer('mark_read', null)
    .answer('set_status', null)
    .answer('server_status', { connected: true, authenticated: true, public_key: 'my-key' });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('main window', () => {
  it.each([
    [true, 'MAIN'],
    [false, 'ONBOARDING'],
  ])('with has_identity %j shows %s', async (hasIdentity, shown) => {
    withIdentity(hasIdentity);
    await mount();
    expect(screen.getByText(shown)).toBeTruthy();
    expect(screen.getByText('Лумора')).toBeTruthy();
  });

  it('stays on onboarding when get_identity fails', async () => {
    bridge.fail('get_identity', 'Cannot open database');
    await mount();
    expect(screen.getByText('ONBOARDING')).toBeTruthy();
  });

  it('loads the main page, keeps the server flag and reloads every 30 s', async () => {
    withIdentity();
    await mount();
    for (const cmd of ['get_contacts', 'get_chats', 'get_contact_requests', 'server_status']) {
      expect(bridge.callsOf(cmd).length, cmd).toBeGreaterThan(0);
    }
    const before = [bridge.callsOf('get_contacts').length, bridge.callsOf('get_chats').length];
    await act(async () => {
      vi.advanceTimersByTime(30_000);
      await settle();
    });
    expect([bridge.callsOf('get_contacts').length, bridge.callsOf('get_chats').length]).toEqual([before[0] + 1, before[1] + 1]);
    expect(bridge.callsOf('get_contact_requests')).toHaveLength(1);
  });

  it('stops the 30-s reload while the window is hidden and reloads once when it is shown', async () => {
    withIdentity();
    await mount();
    const reloads = () => [bridge.callsOf('get_contacts').length, bridge.callsOf('get_chats').length];
    const before = reloads();
    await act(async () => setPageVisibility('hidden'));
    await act(async () => {
      vi.advanceTimersByTime(10 * 30_000);
      await settle();
    });
    expect(reloads()).toEqual(before);
    await act(async () => setPageVisibility('visible'));
    await flush();
    expect(reloads()).toEqual([before[0] + 1, before[1] + 1]);
    await act(async () => {
      vi.advanceTimersByTime(30_000);
      await settle();
    });
    expect(reloads()).toEqual([before[0] + 2, before[1] + 2]);
  });

  it('titles the document with the unread total', async () => {
    withIdentity();
    await mount();
    expect(document.title).toBe('(7) Lumora');
  });

  it('navigates only to pages whose view has landed', async () => {
    withIdentity();
    await mount();
    await act(async () => bridge.emit('navigate', 'settings'));
    window.__trayNavigate?.('settings');
    await flush();
    expect(screen.getByText('MAIN')).toBeTruthy();
    cleanup();

    await mount({ shellViews: views({ settings: page('SETTINGS') }) });
    await act(async () => window.__trayNavigate?.('settings'));
    expect(screen.getByText('SETTINGS')).toBeTruthy();
  });

  it('takes the tray status entry point', async () => {
    withIdentity();
    await mount();
    await act(async () => window.__trayStatus?.('invisible'));
    expect(bridge.callsOf('set_status')).toContainEqual({ status: 'invisible', text: '' });
  });

  it('plays no sound when sounds are off but still shows the toast', async () => {
    withIdentity();
    bridge.answer('get_settings', settings({ notify_sounds: false }));
    await mount();
    const Audio = installFakeAudio();
    await act(async () =>
      bridge.emit('new-message', { chat_id: 8, msg_id: 1, sender_pk: 'friend', sender_name: 'Друг', preview: 'привет' }),
    );
    await flush();
    expect(screen.getByText('Друг')).toBeTruthy();
    expect(Audio.created).toHaveLength(0);
  });

  it('marks the open chat read when the window is shown again', async () => {
    withIdentity();
    const toast = { chat_id: 8, msg_id: 1, sender_pk: 'friend', sender_name: 'Друг', preview: 'привет' };
    await mount();
    await act(async () => bridge.emit('new-message', toast));
    await flush();
    await act(async () => screen.getByText('Друг').click());
    await flush();
    setPageVisibility('hidden');
    bridge.calls.length = 0;
    await act(async () => bridge.emit('new-message', { ...toast, chat_id: 8 }));
    await flush();
    expect(bridge.callsOf('mark_read')).toEqual([]);
    await act(async () => setPageVisibility('visible'));
    await flush();
    expect(bridge.callsOf('mark_read')).toEqual([{ chatId: 8 }]);
  });

  it('cancels the context menu of the web view', async () => {
    withIdentity();
    await mount();
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });

  it('raises the window events of its hotkeys and toggles the help', async () => {
    withIdentity();
    await mount();
    const seen: string[] = [];
    for (const name of ['lumora:focus-search', 'lumora:new-chat', 'lumora:escape']) {
      window.addEventListener(name, () => seen.push(name));
    }
    const press = (code: string, ctrlKey = true) =>
      act(() => {
        window.dispatchEvent(new KeyboardEvent('keydown', { code, ctrlKey, cancelable: true }));
      });
    press('KeyF');
    press('KeyN');
    press('Slash');
    expect(screen.getByText('HELP')).toBeTruthy();
    press('Escape', false);
    expect(screen.queryByText('HELP')).toBeNull();
    expect(seen).toEqual(['lumora:focus-search', 'lumora:new-chat', 'lumora:escape']);
  });

  it('removes subscriptions and tray entry points when torn down', async () => {
    withIdentity();
    const { unmount } = await mount();
    unmount();
    expect(window.__trayStatus).toBeUndefined();
    bridge.calls.length = 0;
    bridge.emit('contact-accepted', { pk: 'x', nickname: 'y' });
    await flush();
    expect(bridge.callsOf('get_contacts')).toEqual([]);
  });
});

describe('incoming calls', () => {
  // Stands for the call window: shows whose call it is and closes on a click.
  function FakeCallOverlay({ call, onClose }: CallOverlayProps) {
    return (
      <>
        <button type="button" className="fake-call" onClick={() => onClose()}>
          {call?.fromPk}
        </button>
        <button type="button" className="fake-missed" onClick={() => onClose('missed')} />
      </>
    );
  }
  const ringing = () => [...document.querySelectorAll('.fake-call')].map((overlay) => overlay.textContent);

  it('rings each call in an overlay of its own, which closes only itself', async () => {
    installMediaEngine({} as MediaEngine);
    withIdentity();
    bridge.answer('get_contacts', [contact('friend'), contact('fox')]);
    await mount({ shellViews: { ...views(), callOverlay: FakeCallOverlay } });
    const invite = (from: string) => bridge.emit('call-invite', { from_pk: from, data: { type: 'offer', sdp: 'v=0' } });
    await act(async () => invite('friend'));
    await act(async () => invite('fox'));
    expect(ringing()).toEqual(['friend', 'fox']);
    // The first call's window closing (its end after a decline or hang-up) leaves the second.
    await act(async () => (document.querySelector('.fake-call') as HTMLButtonElement).click());
    expect(ringing()).toEqual(['fox']);
    await act(async () => invite('friend'));
    expect(ringing()).toEqual(['fox', 'friend']);
    expect(screen.queryByText('📞 Пропущенный звонок')).toBeNull();
  });

  it('leaves a toast and, while the window is hidden, a notification for a missed call', async () => {
    installMediaEngine({} as MediaEngine);
    withIdentity();
    bridge.answer('plugin:notification|notify', null);
    await mount({ shellViews: { ...views(), callOverlay: FakeCallOverlay } });
    await act(async () => bridge.emit('call-invite', { from_pk: 'friend', data: { type: 'offer', sdp: 'v=0' } }));
    setPageVisibility('hidden');
    const before = bridge.callsOf('plugin:notification|notify').length;
    await act(async () => {
      (document.querySelector('.fake-missed') as HTMLButtonElement).click();
      await settle(20);
    });
    expect(ringing()).toEqual([]);
    expect(screen.getByText('📞 Пропущенный звонок')).toBeTruthy();
    expect(bridge.callsOf('plugin:notification|notify').slice(before)).toEqual([
      { title: '📞 Пропущенный звонок', body: `${contact('friend').nickname} звонил(а) вам` },
    ]);
  });
});

describe('idle timer', () => {
  const idle = () =>
    act(async () => {
      vi.advanceTimersByTime(300_000);
      await settle();
    });
  const activity = () => act(() => document.dispatchEvent(new MouseEvent('mousemove')));

  it('sets "away" after 5 minutes without input and "online" at the next input', async () => {
    withIdentity();
    await mount();
    await idle();
    expect(bridge.callsOf('set_status')).toEqual([{ status: 'away', text: '' }]);
    activity();
    expect(bridge.callsOf('set_status')).toEqual([
      { status: 'away', text: '' },
      { status: 'online', text: '' },
    ]);
  });

  it('never changes a status the user chose', async () => {
    withIdentity();
    bridge.answer('get_settings', settings({ status: 'dnd' }));
    await mount();
    await idle();
    activity();
    expect(bridge.callsOf('set_status')).toEqual([]);
  });

  it('returns an idle "away" to "online" at the first input after a restart', async () => {
    withIdentity();
    await mount();
    await idle();
    cleanup();
    // The native side now holds the "away" the timer saved.
    bridge.answer('get_settings', settings({ status: 'away' }));
    bridge.calls.length = 0;
    await mount();
    activity();
    expect(bridge.callsOf('set_status')).toEqual([{ status: 'online', text: '' }]);
  });

  it('does not undo an "away" the user chose after the timer', async () => {
    withIdentity();
    await mount();
    await idle();
    await act(async () => window.__trayStatus?.('away'));
    activity();
    expect(bridge.callsOf('set_status').map((call) => call.status)).toEqual(['away', 'away']);
  });

  it('does not run in a pop-out', async () => {
    withIdentity();
    await mount({ search: '?chat=7' });
    await idle();
    expect(bridge.callsOf('set_status')).toEqual([]);
  });
});

describe('chat pop-out', () => {
  it('shows the chat of its address and does not poll', async () => {
    withIdentity();
    await mount({ search: '?chat=7' });
    expect(screen.getByText('Лумора — чат')).toBeTruthy();
    expect(screen.getByText('CHAT VIEW')).toBeTruthy();
    expect(screen.queryByText('MAIN')).toBeNull();
    bridge.calls.length = 0;
    await act(async () => {
      vi.advanceTimersByTime(60_000);
      await settle();
    });
    expect(bridge.callsOf('get_chats')).toEqual([]);
  });

  it('keeps showing the loading text for a chat that is not stored', async () => {
    withIdentity();
    await mount({ search: '?chat=99' });
    expect(screen.getByText('Загрузка чата…')).toBeTruthy();
  });
});

describe('feature events', () => {
  it("delivers the events a feature folder handles to it, beside the shell's own, until the window goes", async () => {
    withIdentity();
    const heard: unknown[] = [];
    const result = render(
      <App views={views()} search="" featureEvents={[() => ({ 'org-message': (payload) => void heard.push(payload) })]} />,
    );
    await flush();
    bridge.emit('org-message', { id: 'm1' });
    bridge.emit('server-connected');
    expect(heard).toEqual([{ id: 'm1' }]);
    result.unmount();
    bridge.emit('org-message', { id: 'm2' });
    expect(heard).toEqual([{ id: 'm1' }]);
  });
});
