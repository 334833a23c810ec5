// The cards of the announcement, kudos and poll forms of a message.
import { renderRichText } from '../kit/richText';
import type { OrgReaction } from '../native/orgRecords';
import { POLL_MARKS, votePercent, voteWord } from './messageForms';

export function AnnouncementCard({ title, body }: { title: string; body: string }) {
  return (
    <div className="org-announcement">
      <div className="org-announcement-label">📢 Объявление</div>
      <div className="org-announcement-title">{title}</div>
      {body ? <div className="org-announcement-body">{renderRichText(body)}</div> : null}
    </div>
  );
}

export function KudosCard({ author, recipient, message }: { author: string; recipient: string; message: string }) {
  return (
    <div className="org-kudos">
      <span className="org-kudos-medal">🏅</span>
      <div>
        <div>
          <b>
            <bdi>{author}</bdi>
          </b>{' '}
          отмечает{' '}
          <b className="org-kudos-recipient">
            <bdi>{recipient}</bdi>
          </b>
        </div>
        {message ? <div className="org-kudos-message">{message}</div> : null}
      </div>
    </div>
  );
}

export interface PollCardProps {
  question: string;
  options: readonly string[];
  reactions: readonly OrgReaction[];
  onVote(mark: string): void;
}

// Option i is voted for by the reaction of mark i; only the first six options
// have a mark to be voted by.
export function PollCard({ question, options, reactions, onVote }: PollCardProps) {
  const votes = options.slice(0, POLL_MARKS.length).map((option, index) => {
    const summary = reactions.find((reaction) => reaction.emoji === POLL_MARKS[index]);
    return { option, mark: POLL_MARKS[index], count: summary?.count ?? 0, mine: summary?.mine ?? false };
  });
  const total = votes.reduce((sum, vote) => sum + vote.count, 0);
  return (
    <div className="org-poll">
      <div className="org-poll-label">📊 Опрос</div>
      <div className="org-poll-question">{question}</div>
      {votes.map((vote) => {
        const percent = votePercent(vote.count, total);
        return (
          <button
            key={vote.mark}
            type="button"
            className={`org-poll-option${vote.mine ? ' mine' : ''}`}
            onClick={() => onVote(vote.mark)}
          >
            <span className="org-poll-fill" style={{ width: `${percent}%` }} />
            <span className="org-poll-mark">{vote.mark}</span>
            <span className="org-poll-text">
              {vote.mine ? '✓ ' : ''}
              {vote.option}
            </span>
            <span className="org-poll-percent">{percent}%</span>
          </button>
        );
      })}
      <div className="org-poll-total">
        {total} {voteWord(total)}
      </div>
    </div>
  );
}
