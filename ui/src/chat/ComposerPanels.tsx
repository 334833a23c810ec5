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

export const MENTION_LIST_ID = 'compose-mentions';
export const mentionOptionId = (index: number) => `compose-mention-${index}`;

// The names to mention; the message field keeps the focus and names the chosen
// row as its active descendant, so the arrows and Enter there choose one.
export function MentionList({
  candidates,
  chosen,
  onPick,
}: {
  candidates: readonly MentionCandidate[];
  chosen: number;
  onPick(candidate: MentionCandidate): void;
}) {
  return (
    <div className="mention-list" role="listbox" id={MENTION_LIST_ID} aria-label="Упомянуть">
      {candidates.map((candidate, index) => (
        <div
          key={candidate.publicKey}
          id={mentionOptionId(index)}
          role="option"
          aria-selected={index === chosen}
          className={index === chosen ? 'mention-row chosen' : 'mention-row'}
          onMouseDown={(event) => {
            event.preventDefault();
            onPick(candidate);
          }}
        >
          <span className="mention-avatar" aria-hidden="true">
            {candidate.name.charAt(0).toUpperCase()}
          </span>
          @{candidate.name}
        </div>
      ))}
    </div>
  );
}
