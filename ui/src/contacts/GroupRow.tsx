import type { MouseEvent } from 'react';
import { plainPreview } from '../markup/plainText';
import type { Chat } from '../native/records';
import { formatListTime } from './formatListTime';
import { UnreadBadge } from './UnreadBadge';

interface GroupRowProps {
  chat: Chat;
  active: boolean;
  onClick(): void;
  onContextMenu(event: MouseEvent): void;
}

export function GroupRow({ chat, active, onClick, onContextMenu }: GroupRowProps) {
  return (
    <div
      className={`list-row${active ? ' active' : ''}`}
      role="button"
      aria-current={active || undefined}
      data-group={chat.id}
      onClick={onClick}
      onContextMenu={(event) => {
        event.preventDefault();
        onContextMenu(event);
      }}
    >
      <div className="row-avatar group">👥</div>
      <div className="row-text">
        <div className="row-line">
          <span className="row-name truncate">{chat.group_name ?? 'Группа'}</span>
          {chat.last_message_time ? <span className="row-time">{formatListTime(chat.last_message_time)}</span> : null}
        </div>
        <div className="row-line">
          <span className="row-preview truncate">{chat.last_message ? plainPreview(chat.last_message) : 'Нет сообщений'}</span>
          <UnreadBadge count={chat.unread_count} />
        </div>
      </div>
    </div>
  );
}
