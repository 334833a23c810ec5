// One poll of a chat: its options with their shares once settled, and the vote.
import { useEffect, useState, type CSSProperties } from 'react';
import { serverVotePoll } from '../native/commands';
import { optionShare, parsePollRecord, toggleChoice, votesLabel, type PollRecord } from './pollRecord';
import './polls.css';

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
    <div className="poll-bubble">
      <div className="poll-kind">{poll.is_closed ? '✅ Завершён' : '📊 Опрос'}</div>
      <div className="poll-bubble-question">{poll.question}</div>
      <div className="poll-options">
        {poll.options.map((option, index) => {
          const mine = poll.my_votes.includes(index);
          const chosen = mine || selection.includes(index);
          const share = optionShare(option.vote_count, poll.total_votes);
          return (
            <div
              key={index}
              className={settled ? 'poll-option settled' : 'poll-option'}
              role="button"
              aria-pressed={chosen}
              onClick={() => choose(index)}
            >
              <div className="poll-bar" style={{ '--poll-share': `${share}%` } as CSSProperties} />
              <span className="poll-option-label">
                {mine ? '✓ ' : ''}
                {option.text}
              </span>
              {settled ? <span className="poll-share">{share}%</span> : null}
            </div>
          );
        })}
      </div>
      {!settled ? (
        <button type="button" disabled={disabled} className="poll-vote" onClick={() => void vote()}>
          {voting ? 'Голосование…' : 'Проголосовать'}
        </button>
      ) : null}
      <div className="poll-footer">
        {votesLabel(poll.total_votes)}
        {poll.is_anonymous ? ' · Анонимный' : ''}
      </div>
    </div>
  );
}
