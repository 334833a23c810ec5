// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { COMPOSER_SHORTCUTS, composerKeyAction } from '../chat/composerKeys';
import { HELP_SHORTCUTS, SHELL_HOTKEYS, hotkeyAction, type HotkeyCommand, type KeyPress, type TabPositions } from './hotkeys';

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

describe('the keyboard help and the bindings', () => {
  it.each(SHELL_HOTKEYS.map((binding) => [binding.keys.join('+'), binding] as const))(
    '%s is a press that its own row handles',
    (_, binding) => {
      expect(SHELL_HOTKEYS.find((candidate) => candidate.matches(binding.example))).toBe(binding);
      expect(hotkeyAction(binding.example, tabs)).not.toBeNull();
      // The caps name the modifiers the press holds.
      expect(binding.keys.includes('Ctrl')).toBe(binding.example.ctrlKey);
      expect(binding.keys.includes('Shift')).toBe(binding.example.shiftKey);
    },
  );

  it('lists every window row and then the composer rows, each once', () => {
    expect(HELP_SHORTCUTS.map((row) => row.description)).toEqual([
      ...SHELL_HOTKEYS.map((row) => row.description),
      ...COMPOSER_SHORTCUTS.map((row) => row.description),
    ]);
    expect(new Set(HELP_SHORTCUTS.map((row) => row.keys.join('+'))).size).toBe(HELP_SHORTCUTS.length);
  });

  it.each<[string, Parameters<typeof composerKeyAction>[0], boolean, ReturnType<typeof composerKeyAction>]>([
    ['Enter sends', { key: 'Enter', ctrlKey: false, metaKey: false, shiftKey: false }, true, 'send'],
    ['Shift+Enter starts a new line', { key: 'Enter', ctrlKey: false, metaKey: false, shiftKey: true }, true, 'new-line'],
    ['Ctrl+Enter sends, Shift or not', { key: 'Enter', ctrlKey: true, metaKey: false, shiftKey: true }, true, 'send'],
    [
      '↑ edits the last message in an empty field',
      { key: 'ArrowUp', ctrlKey: false, metaKey: false, shiftKey: false },
      false,
      'edit-last',
    ],
    ['↑ moves the caret in a typed text', { key: 'ArrowUp', ctrlKey: false, metaKey: false, shiftKey: false }, true, null],
  ])('composer: %s', (_, press, hasText, action) => {
    expect(composerKeyAction(press, hasText)).toBe(action);
  });
});
