// The keyboard help (mod+/): the shortcuts the window binds, as App hands them.
import { Fragment, useEffect, useRef } from 'react';
import type { Shortcut } from '../viewSlots/shellViews';
import './search.css';
import { useModal } from '../kit/Modal';

const KeyCap = ({ label }: { label: string }) => <kbd className="key-cap">{label}</kbd>;

export function HotkeyHelp({ shortcuts, onClose }: { shortcuts: readonly Shortcut[]; onClose(): void }) {
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  // Esc closes the help wherever the focus is.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') closeRef.current();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  const dialog = useModal({ onClose, label: 'Горячие клавиши' });
  return (
    <div className="hotkey-help-overlay" {...dialog.backdrop}>
      <div className="hotkey-help-panel fade-in" {...dialog.card}>
        <div className="hotkey-help-header">
          <span>⌨️ Горячие клавиши</span>
          <button type="button" className="hotkey-help-close" title="Закрыть" onClick={onClose} aria-label="Закрыть">
            <span aria-hidden="true">✕</span>
          </button>
        </div>
        <div className="hotkey-help-rows">
          {shortcuts.map((shortcut) => (
            <div key={shortcut.description} className="hotkey-help-row">
              <span className="hotkey-help-keys">
                {shortcut.keys.map((key, index) => (
                  <Fragment key={key}>
                    {index > 0 ? '+' : null}
                    <KeyCap label={key} />
                  </Fragment>
                ))}
              </span>
              <span className="hotkey-help-description">{shortcut.description}</span>
            </div>
          ))}
        </div>
        <div className="hotkey-help-footer">
          Нажмите <KeyCap label="Esc" /> или кликните снаружи для закрытия
        </div>
      </div>
    </div>
  );
}
