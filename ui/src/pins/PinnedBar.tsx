// The pinned message of the open chat, across the top of the view under its
// header, which keeps its buttons usable.
import { plainText } from '../markup/plainText';
import type { PinnedMessage } from '../store/types';
import './pins.css';

// What the bar shows: the message's text as it reads now when it is loaded (an
// edit after the pin shows), else the text the pin carried; as a preview reads,
// without the markers of its markup.
export function pinnedText(pin: PinnedMessage, texts: Readonly<Record<number, string>>): string {
  const current = pin.messageId !== null ? texts[pin.messageId] : undefined;
  return plainText(current || pin.text);
}

export function PinnedBar({
  pin,
  texts,
  onUnpin,
}: {
  pin: PinnedMessage;
  texts: Readonly<Record<number, string>>;
  onUnpin(): void;
}) {
  return (
    <div className="pinned-bar">
      <span>📌</span>
      <span className="pinned-label">Закреплено</span>
      <span className="pinned-text">{pinnedText(pin, texts) || 'Сообщение'}</span>
      <button type="button" className="chat-icon-button" title="Открепить" onClick={onUnpin} aria-label="Открепить">
        <span aria-hidden="true">✕</span>
      </button>
    </div>
  );
}
