// One poll of a chat: its options with their shares once settled, and the vote.
import { useEffect, useState } from 'react';
import { serverVotePoll } from '../native/commands';
import { optionShare, parsePollRecord, toggleChoice, votesLabel, type PollRecord } from './pollRecord';

export interface PollBubbleProps {
  poll: PollRecord;
  onVoted?: (poll: PollRecord) => void;
}

export function PollBubble({ poll: given, onVoted }: PollBubbleProps) {
  const [poll, setPoll] = useState(given);
  const [selection, setSelection] = useState<number[]>(given.my_votes);
  const [voting, setVoting] = useState(false);
  // A newer record of the poll (a vote seen elsewhere) replaces the shown one.
  const givenKey = JSON.stringify(given);
  useEffect(() => {
    setPoll(given);
    setSelection(given.my_votes);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- keyed by content: an equal record made anew is no newer poll
  }, [givenKey]);

  const settled = poll.my_votes.length > 0 || poll.is_closed;

  const choose = (index: number) => {
    if (settled || voting) return;
    setSelection((current) => toggleChoice(current, index, poll.is_multiple));
  };

  const vote = async () => {
    if (selection.length === 0 || voting) return;
    setVoting(true);
    try {
      const answer = await serverVotePoll(String(poll.id), selection);
      const updated = parsePollRecord(JSON.stringify(answer));
      if (updated) {
        setPoll(updated);
        setSelection(updated.my_votes);
        onVoted?.(updated);
      }
    } catch (error) {
      console.error('Vote error:', error);
    } finally {
      setVoting(false);
    }
  };

  const disabled = selection.length === 0 || voting;
  return (
    <div
      className="poll-bubble"
      style={{
        display: 'flex',
        flexDirection: 'column',
        gap: 8,
        minWidth: 220,
        maxWidth: 300,
        padding: '10px 12px',
        background: 'var(--bg-secondary)',
        borderRadius: 10,
      }}
    >
      <div style={{ fontSize: 11, color: 'var(--accent)', fontWeight: 700 }}>{poll.is_closed ? '✅ Завершён' : '📊 Опрос'}</div>
      <div style={{ fontSize: 14, fontWeight: 700, lineHeight: 1.4 }}>{poll.question}</div>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
        {poll.options.map((option, index) => {
          const mine = poll.my_votes.includes(index);
          const chosen = mine || selection.includes(index);
          const share = optionShare(option.vote_count, poll.total_votes);
          return (
            <div
              key={index}
              className="poll-option"
              role="button"
              aria-pressed={chosen}
              onClick={() => choose(index)}
              style={{
                position: 'relative',
                overflow: 'hidden',
                borderRadius: 8,
                padding: '8px 10px',
                border: chosen ? '1px solid var(--accent)' : '1px solid var(--border)',
                cursor: settled ? 'default' : 'pointer',
                display: 'flex',
                justifyContent: 'space-between',
                gap: 8,
              }}
            >
              <div
                className="poll-bar"
                style={{
                  position: 'absolute',
                  inset: 0,
                  width: settled ? `${share}%` : 0,
                  background: 'var(--accent)',
                  opacity: settled ? 0.2 : 0,
                  transition: 'width 0.4s',
                }}
              />
              <span style={{ position: 'relative' }}>
                {mine ? '✓ ' : ''}
                {option.text}
              </span>
              {settled ? (
                <span className="poll-share" style={{ position: 'relative', fontSize: 12, fontVariantNumeric: 'tabular-nums' }}>
                  {share}%
                </span>
              ) : null}
            </div>
          );
        })}
      </div>
      {!settled ? (
        <button type="button" disabled={disabled} style={{ opacity: disabled ? 0.5 : 1 }} onClick={() => void vote()}>
          {voting ? 'Голосование…' : 'Проголосовать'}
        </button>
      ) : null}
      <div className="poll-footer" style={{ fontSize: 11, color: 'var(--text-muted)' }}>
        {votesLabel(poll.total_votes)}
        {poll.is_anonymous ? ' · Анонимный' : ''}
      </div>
    </div>
  );
}
