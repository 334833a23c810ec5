import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { HELP_SHORTCUTS } from '../shell/hotkeys';
import { HotkeyHelp } from './HotkeyHelp';

afterEach(cleanup);

describe('HotkeyHelp', () => {
  it('draws every shortcut it is given as key caps beside its description', () => {
    render(<HotkeyHelp shortcuts={HELP_SHORTCUTS} onClose={() => {}} />);
    const rows = [...document.querySelectorAll('.hotkey-help-row')];
    expect(rows).toHaveLength(HELP_SHORTCUTS.length);
    rows.forEach((row, index) => {
      const caps = [...row.querySelectorAll('.key-cap')].map((cap) => cap.textContent);
      expect(caps).toEqual(HELP_SHORTCUTS[index].keys);
      expect(row.querySelector('.hotkey-help-description')?.textContent).toBe(HELP_SHORTCUTS[index].description);
    });
    expect(screen.getByText('⌨️ Горячие клавиши')).toBeTruthy();
  });

  it('closes by Esc anywhere, by its button and by a click outside the panel', () => {
    const onClose = vi.fn();
    render(<HotkeyHelp shortcuts={HELP_SHORTCUTS} onClose={onClose} />);
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(screen.getByTitle('Закрыть'));
    fireEvent.click(document.querySelector('.hotkey-help-overlay') as Element);
    fireEvent.click(document.querySelector('.hotkey-help-panel') as Element);
    fireEvent.keyDown(window, { key: 'a' });
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});
