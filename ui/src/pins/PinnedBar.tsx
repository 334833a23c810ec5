// The pinned message of the open chat, across the top of the view under its
// header, which keeps its buttons usable.
import type { PinnedMessage } from '../store/types';
import './pins.css';

export function PinnedBar({ pin, onUnpin }: { pin: PinnedMessage; onUnpin(): void }) {
  return (
    <div className="pinned-bar">
      <span>📌</span>
      <span className="pinned-label">Закреплено</span>
      <span className="pinned-text">{pin.text || 'Сообщение'}</span>
      <button type="button" className="chat-icon-button" title="Открепить" onClick={onUnpin} aria-label="Открепить">
        <span aria-hidden="true">✕</span>
      </button>
    </div>
  );
}
