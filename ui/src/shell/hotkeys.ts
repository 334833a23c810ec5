// The window's keyboard shortcuts. Keys are compared by their physical position
// (KeyboardEvent.code), so they work whatever the keyboard layout.

export interface KeyPress {
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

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

const prevented = (command: HotkeyCommand): HotkeyAction => ({ command, preventDefault: true });

function digitOf(code: string): number | null {
  const match = /^(?:Digit|Numpad)([1-9])$/.exec(code);
  return match ? Number(match[1]) : null;
}

function tabAction(key: KeyPress, { tabIds, activeTabId }: TabPositions): HotkeyAction | null {
  const count = tabIds.length;
  if (count === 0) return null;
  const position = activeTabId === null ? -1 : tabIds.indexOf(activeTabId);
  if (key.code === 'Tab') {
    const next = key.shiftKey ? (position - 1 + count) % count : (position + 1) % count;
    return prevented({ kind: 'switch-tab', chatId: tabIds[next] });
  }
  const digit = key.shiftKey ? null : digitOf(key.code);
  if (digit !== null) {
    return digit <= count ? prevented({ kind: 'switch-tab', chatId: tabIds[digit - 1] }) : null;
  }
  if (key.code === 'KeyW' && !key.shiftKey) {
    return prevented({ kind: 'close-tab', chatId: position === -1 ? null : activeTabId });
  }
  if (key.code === 'KeyT' && key.shiftKey) return prevented({ kind: 'reopen-tab' });
  return null;
}

// The first matching row acts; null leaves the key to the page.
export function hotkeyAction(key: KeyPress, tabs: TabPositions): HotkeyAction | null {
  const mod = key.ctrlKey || key.metaKey;
  if (key.code === 'Escape') return { command: { kind: 'escape' }, preventDefault: false };
  if (!mod) return null;
  if (key.code === 'KeyF') return prevented({ kind: key.shiftKey ? 'open-search' : 'focus-search' });
  if (key.code === 'KeyN' && !key.shiftKey) return prevented({ kind: 'new-chat' });
  if (key.code === 'Slash' && !key.shiftKey) return prevented({ kind: 'toggle-help' });
  return tabAction(key, tabs);
}
