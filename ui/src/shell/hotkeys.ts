// The window's keyboard shortcuts, declared once: the key handler tries the
// rows in order and the help lists them. Keys are compared by their physical
// position (KeyboardEvent.code), so they work whatever the keyboard layout.
import { COMPOSER_SHORTCUTS } from '../chat/composerKeys';
import { isShortcut, type ShortcutPress } from '../kit/shortcutPress';
import type { Shortcut } from '../viewSlots/shellViews';

export type KeyPress = ShortcutPress;

export interface TabPositions {
  tabIds: number[];
  activeTabId: number | null;
}

export type HotkeyCommand =
  | { kind: 'open-search' }
  | { kind: 'focus-search' }
  | { kind: 'new-chat' }
  | { kind: 'escape' }
  | { kind: 'toggle-help' }
  | { kind: 'switch-tab'; chatId: number }
  | { kind: 'close-tab'; chatId: number | null }
  | { kind: 'reopen-tab' };

export interface HotkeyAction {
  command: HotkeyCommand;
  preventDefault: boolean;
}

export interface HotkeyBinding extends Shortcut {
  // Whether the press is this row's; the first such row acts.
  matches(key: KeyPress): boolean;
  // What the row does; null leaves the key to the page.
  act(key: KeyPress, tabs: TabPositions): HotkeyAction | null;
  // A press of this row, for the help's own check against the handler.
  example: KeyPress;
}

const press = (code: string, mod: boolean, shiftKey = false): KeyPress => ({
  code,
  ctrlKey: mod,
  metaKey: false,
  shiftKey,
});

const withMod = (code: string | RegExp, shift: boolean) => (key: KeyPress) => isShortcut(key, code, shift);
const prevented = (command: HotkeyCommand): HotkeyAction => ({ command, preventDefault: true });
const always = (command: HotkeyCommand) => () => prevented(command);

// The tab rows act only while a tab is open; p is the active tab's position.
const onTabs =
  (act: (tabs: TabPositions, position: number, key: KeyPress) => HotkeyAction | null) =>
  (key: KeyPress, tabs: TabPositions): HotkeyAction | null =>
    tabs.tabIds.length === 0 ? null : act(tabs, tabs.activeTabId === null ? -1 : tabs.tabIds.indexOf(tabs.activeTabId), key);

const TAB_DIGIT = /^(?:Digit|Numpad)([1-9])$/;

export const SHELL_HOTKEYS: readonly HotkeyBinding[] = [
  {
    keys: ['Ctrl', 'Shift', 'F'],
    description: 'Поиск по всем чатам',
    matches: withMod('KeyF', true),
    act: always({ kind: 'open-search' }),
    example: press('KeyF', true, true),
  },
  {
    keys: ['Ctrl', 'F'],
    description: 'Фокус поиска',
    matches: withMod('KeyF', false),
    act: always({ kind: 'focus-search' }),
    example: press('KeyF', true),
  },
  {
    keys: ['Ctrl', 'N'],
    description: 'Новый чат / контакт',
    matches: withMod('KeyN', false),
    act: always({ kind: 'new-chat' }),
    example: press('KeyN', true),
  },
  {
    keys: ['Esc'],
    description: 'Закрыть меню / режим редактирования',
    matches: (key) => key.code === 'Escape',
    act: () => ({ command: { kind: 'escape' }, preventDefault: false }),
    example: press('Escape', false),
  },
  {
    keys: ['Ctrl', '/'],
    description: 'Эта справка',
    matches: withMod('Slash', false),
    act: always({ kind: 'toggle-help' }),
    example: press('Slash', true),
  },
  {
    keys: ['Ctrl', 'Tab'],
    description: 'Следующая вкладка',
    matches: withMod('Tab', false),
    act: onTabs(({ tabIds }, p) => prevented({ kind: 'switch-tab', chatId: tabIds[(p + 1) % tabIds.length] })),
    example: press('Tab', true),
  },
  {
    keys: ['Ctrl', 'Shift', 'Tab'],
    description: 'Предыдущая вкладка',
    matches: withMod('Tab', true),
    act: onTabs(({ tabIds }, p) => prevented({ kind: 'switch-tab', chatId: tabIds[(p - 1 + tabIds.length) % tabIds.length] })),
    example: press('Tab', true, true),
  },
  {
    keys: ['Ctrl', '1…9'],
    description: 'Вкладка по номеру',
    matches: withMod(TAB_DIGIT, false),
    act: onTabs(({ tabIds }, _p, key) => {
      const position = Number(TAB_DIGIT.exec(key.code)?.[1]);
      return position <= tabIds.length ? prevented({ kind: 'switch-tab', chatId: tabIds[position - 1] }) : null;
    }),
    example: press('Digit1', true),
  },
  {
    keys: ['Ctrl', 'W'],
    description: 'Закрыть вкладку',
    matches: withMod('KeyW', false),
    act: onTabs(({ activeTabId }, p) => prevented({ kind: 'close-tab', chatId: p === -1 ? null : activeTabId })),
    example: press('KeyW', true),
  },
  {
    keys: ['Ctrl', 'Shift', 'T'],
    description: 'Вернуть закрытую вкладку',
    matches: withMod('KeyT', true),
    act: onTabs(() => prevented({ kind: 'reopen-tab' })),
    example: press('KeyT', true, true),
  },
];

// The first matching row acts; null leaves the key to the page.
export function hotkeyAction(key: KeyPress, tabs: TabPositions): HotkeyAction | null {
  const binding = SHELL_HOTKEYS.find((candidate) => candidate.matches(key));
  return binding ? binding.act(key, tabs) : null;
}

// What the keyboard help lists: the window's rows, then the composer's.
export const HELP_SHORTCUTS: readonly Shortcut[] = [
  ...SHELL_HOTKEYS.map(({ keys, description }) => ({ keys, description })),
  ...COMPOSER_SHORTCUTS,
];
