// The panels around the composer's input: the emoji to insert, the message
// replied to, a voice note that failed to go, and the members to mention.
import { COMPOSER_EMOJI } from './emoji';
import type { MentionCandidate } from './mentions';
import './chat.css';

export function EmojiPanel({ onPick }: { onPick(emoji: string): void }) {
  return (
    <div className="emoji-panel" onClick={(event) => event.stopPropagation()}>
      {COMPOSER_EMOJI.map((emoji) => (
        <button key={emoji} type="button" className="chat-icon-button emoji-choice" onClick={() => onPick(emoji)}>
          {emoji}
        </button>
      ))}
    </div>
  );
}

export function ReplyBar({ text, onCancel }: { text: string; onCancel(): void }) {
  return (
    <div className="reply-bar">
      <div className="reply-bar-text">
        <div className="reply-bar-label">↩ Ответ на:</div>
        <div className="truncate reply-bar-quote">{text.slice(0, 120)}</div>
      </div>
      <button type="button" className="chat-icon-button" title="Отменить ответ" onClick={onCancel} aria-label="Отменить ответ">
        <span aria-hidden="true">×</span>
      </button>
    </div>
  );
}

export function VoiceFailure({ error, onRetry, onDiscard }: { error: string; onRetry(): void; onDiscard(): void }) {
  return (
    <div className="voice-failed" role="alert">
      <span className="voice-failed-text">Голосовое сообщение не отправлено: {error}</span>
      <button type="button" onClick={onRetry}>
        Повторить
      </button>
      <button type="button" onClick={onDiscard}>
        Удалить
      </button>
    </div>
  );
}

export function MentionList({
  candidates,
  onPick,
}: {
  candidates: readonly MentionCandidate[];
  onPick(candidate: MentionCandidate): void;
}) {
  return (
    <div className="mention-list">
      {candidates.map((candidate) => (
        <div
          key={candidate.publicKey}
          className="mention-row"
          onMouseDown={(event) => {
            event.preventDefault();
            onPick(candidate);
          }}
        >
          <span className="mention-avatar">{candidate.name.charAt(0).toUpperCase()}</span>@{candidate.name}
        </div>
      ))}
    </div>
  );
}
