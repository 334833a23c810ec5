// Whether a key press is the shortcut mod+<key position>: Ctrl or Command with
// the key at that physical position (KeyboardEvent.code, e.g. "KeyF"), Shift
// held or not as asked. The position, not the typed character, so a shortcut
// works under any keyboard layout and with Caps Lock on.
export interface ShortcutPress {
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

export const isShortcut = (press: ShortcutPress, code: string | RegExp, shift = false): boolean =>
  (press.ctrlKey || press.metaKey) &&
  press.shiftKey === shift &&
  (typeof code === 'string' ? press.code === code : code.test(press.code));
