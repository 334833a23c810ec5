// The composer's own keys, declared once for its key handler and the keyboard help.
import type { Shortcut } from '../viewSlots/shellViews';

export interface ComposerKeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

export type ComposerKeyAction = 'send' | 'new-line' | 'edit-last' | null;

export const COMPOSER_SHORTCUTS: readonly Shortcut[] = [
  { keys: ['Enter'], description: 'Отправить сообщение' },
  { keys: ['Shift', 'Enter'], description: 'Новая строка в сообщении' },
  { keys: ['Ctrl', 'Enter'], description: 'Отправить (альтернатива)' },
  { keys: ['↑'], description: 'Редактировать последнее своё сообщение' },
];

// ↑ edits the last own message only while nothing is typed.
export function composerKeyAction(press: ComposerKeyPress, hasText: boolean): ComposerKeyAction {
  if (press.key === 'Enter') return press.ctrlKey || press.metaKey || !press.shiftKey ? 'send' : 'new-line';
  if (press.key === 'ArrowUp' && !hasText) return 'edit-last';
  return null;
}
