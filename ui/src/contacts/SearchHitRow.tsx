import type { SearchHit } from '../native/records';
import { formatListTime } from './formatListTime';
import './contacts.css';

export function SearchHitRow({
  hit,
  title,
  preview,
  onClick,
}: {
  hit: SearchHit;
  title: string;
  preview: string;
  onClick(): void;
}) {
  return (
    <div className="list-row" role="button" data-hit={hit.msg_id} onClick={onClick}>
      <div className="row-avatar search-hit">🔍</div>
      <div className="row-text">
        <div className="row-line">
          <bdi className="row-name truncate">{title}</bdi>
          <span className="row-time">{formatListTime(hit.timestamp)}</span>
        </div>
        <div className="row-line">
          <span className="row-preview truncate search-hit-preview">{preview}</span>
        </div>
      </div>
    </div>
  );
}
