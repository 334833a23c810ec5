import { describe, expect, it } from 'vitest';
import { hotkeyAction, type HotkeyCommand, type KeyPress, type TabPositions } from './hotkeys';

const key = (code: string, mods: Partial<Omit<KeyPress, 'code'>> = {}): KeyPress => ({
  code,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  ...mods,
});
const ctrl = (code: string, shiftKey = false) => key(code, { ctrlKey: true, shiftKey });
const tabs: TabPositions = { tabIds: [10, 20, 30], activeTabId: 30 };
const noTabs: TabPositions = { tabIds: [], activeTabId: null };

describe('hotkeys', () => {
  it.each<[string, KeyPress, TabPositions, HotkeyCommand | null, boolean]>([
    ['mod+Shift+F opens the global search', ctrl('KeyF', true), noTabs, { kind: 'open-search' }, true],
    ['Command works as mod', key('KeyF', { metaKey: true }), noTabs, { kind: 'focus-search' }, true],
    ['mod+F focuses the sidebar search', ctrl('KeyF'), noTabs, { kind: 'focus-search' }, true],
    ['mod+N starts a new chat', ctrl('KeyN'), noTabs, { kind: 'new-chat' }, true],
    ['Esc with any modifier escapes and keeps the default', key('Escape', { shiftKey: true }), noTabs, { kind: 'escape' }, false],
    ['mod+/ toggles the help', ctrl('Slash'), noTabs, { kind: 'toggle-help' }, true],
    ['mod+Tab from the last tab selects the first', ctrl('Tab'), tabs, { kind: 'switch-tab', chatId: 10 }, true],
    ['mod+Shift+Tab selects the previous tab', ctrl('Tab', true), tabs, { kind: 'switch-tab', chatId: 20 }, true],
    [
      'mod+Tab with no active tab selects the first',
      ctrl('Tab'),
      { ...tabs, activeTabId: null },
      { kind: 'switch-tab', chatId: 10 },
      true,
    ],
    ['mod+2 selects the second tab', ctrl('Digit2'), tabs, { kind: 'switch-tab', chatId: 20 }, true],
    ['mod+W closes the active tab', ctrl('KeyW'), tabs, { kind: 'close-tab', chatId: 30 }, true],
    ['mod+Shift+T reopens the last closed tab', ctrl('KeyT', true), tabs, { kind: 'reopen-tab' }, true],
  ])('%s', (_, press, positions, command, preventDefault) => {
    expect(hotkeyAction(press, positions)).toEqual({ command, preventDefault });
  });

  it.each<[string, KeyPress, TabPositions]>([
    ['mod+5 with three tabs', ctrl('Digit5'), tabs],
    ['tab keys without open tabs', ctrl('Tab'), noTabs],
    ['mod+W without open tabs', ctrl('KeyW'), noTabs],
    ['mod+Shift+W', ctrl('KeyW', true), tabs],
    ['mod+T without Shift', ctrl('KeyT'), tabs],
    ['F without mod', key('KeyF'), tabs],
    ['a letter with mod', ctrl('KeyQ'), tabs],
  ])('leaves %s to the page', (_, press, positions) => {
    expect(hotkeyAction(press, positions)).toBeNull();
  });

  it('uses the physical key, so a Russian layout works too', () => {
    const russianA = { ...ctrl('KeyF'), key: 'а' } as KeyPress;
    expect(hotkeyAction(russianA, noTabs)?.command).toEqual({ kind: 'focus-search' });
  });
});
