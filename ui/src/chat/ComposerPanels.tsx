// The panels around the composer's input: the emoji to insert, the message
// replied to, a voice note that failed to go, and the members to mention.
import { COMPOSER_EMOJI } from './emoji';
import type { MentionCandidate } from './mentions';

export function EmojiPanel({ onPick }: { onPick(emoji: string): void }) {
  return (
    <div
      className="emoji-panel"
      onClick={(event) => event.stopPropagation()}
      style={{ display: 'flex', flexWrap: 'wrap', padding: '10px 12px', maxHeight: 148, overflowY: 'auto' }}
    >
      {COMPOSER_EMOJI.map((emoji) => (
        <button key={emoji} type="button" className="chat-icon-button" style={{ fontSize: 22 }} onClick={() => onPick(emoji)}>
          {emoji}
        </button>
      ))}
    </div>
  );
}

export function ReplyBar({ text, onCancel }: { text: string; onCancel(): void }) {
  return (
    <div className="reply-bar" style={{ display: 'flex', alignItems: 'center', padding: '6px 12px', gap: 8 }}>
      <div style={{ flex: 1, minWidth: 0 }}>
        <div style={{ color: 'var(--accent)', fontSize: 12 }}>↩ Ответ на:</div>
        <div className="truncate" style={{ fontSize: 12, color: 'var(--text-secondary)' }}>
          {text.slice(0, 120)}
        </div>
      </div>
      <button type="button" className="chat-icon-button" title="Отменить ответ" onClick={onCancel}>
        ×
      </button>
    </div>
  );
}

export function VoiceFailure({ error, onRetry, onDiscard }: { error: string; onRetry(): void; onDiscard(): void }) {
  return (
    <div
      className="voice-failed"
      role="alert"
      style={{ display: 'flex', alignItems: 'center', gap: 8, padding: '6px 12px', color: 'var(--busy)', fontSize: 12 }}
    >
      <span style={{ flex: 1 }}>Голосовое сообщение не отправлено: {error}</span>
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
    <div
      className="mention-list"
      style={{
        position: 'absolute',
        bottom: 80,
        left: 12,
        right: 12,
        maxHeight: 200,
        overflowY: 'auto',
        background: 'var(--bg-secondary)',
        border: '1px solid var(--border)',
        zIndex: 20,
      }}
    >
      {candidates.map((candidate) => (
        <div
          key={candidate.publicKey}
          className="mention-row"
          onMouseDown={(event) => {
            event.preventDefault();
            onPick(candidate);
          }}
          style={{ display: 'flex', alignItems: 'center', gap: 8, padding: '4px 10px', cursor: 'pointer' }}
        >
          <span
            style={{
              width: 28,
              height: 28,
              borderRadius: '50%',
              background: 'var(--accent)',
              color: '#000',
              display: 'inline-flex',
              alignItems: 'center',
              justifyContent: 'center',
            }}
          >
            {candidate.name.charAt(0).toUpperCase()}
          </span>
          @{candidate.name}
        </div>
      ))}
    </div>
  );
}
