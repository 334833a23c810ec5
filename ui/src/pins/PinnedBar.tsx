// The pinned message of the open chat, across the top of the view under its
// header, which keeps its buttons usable.
import type { PinnedMessage } from '../store/types';

export function PinnedBar({ pin, onUnpin }: { pin: PinnedMessage; onUnpin(): void }) {
  return (
    <div
      className="pinned-bar"
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 8,
        padding: '6px 12px',
        background: 'var(--bg-secondary)',
        borderBottom: '1px solid var(--border)',
        fontSize: 12,
      }}
    >
      <span>📌</span>
      <span style={{ color: 'var(--accent)', fontWeight: 600 }}>Закреплено</span>
      <span
        className="pinned-text"
        style={{ flex: 1, minWidth: 0, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}
      >
        {pin.text || 'Сообщение'}
      </span>
      <button type="button" className="chat-icon-button" title="Открепить" onClick={onUnpin}>
        ✕
      </button>
    </div>
  );
}
