import { useState, type MouseEvent } from 'react';
import { plainPreview } from '../markup/plainText';
import type { Contact } from '../native/records';
import { ContactAvatar } from './Avatar';
import { CONTACT_DRAG_TYPE } from './dragData';
import { formatListTime } from './formatListTime';
import { highlightMatch } from './highlightMatch';
import { UnreadBadge } from './UnreadBadge';

export interface ContactRowProps {
  contact: Contact;
  active: boolean;
  unread: number;
  displayName: string;
  lastMsg: string | null;
  lastTime: number | null;
  searchQuery: string;
  onClick(): void;
  onContextMenu(event: MouseEvent): void;
}

export function ContactRow(props: ContactRowProps) {
  const { contact, active, unread, displayName, lastMsg, lastTime, searchQuery } = props;
  const [dragged, setDragged] = useState(false);
  return (
    <div
      className={`list-row${active ? ' active' : ''}${dragged ? ' dragged' : ''}`}
      role="button"
      aria-current={active || undefined}
      data-contact={contact.public_key}
      draggable
      onDragStart={(event) => {
        event.dataTransfer.setData(CONTACT_DRAG_TYPE, contact.public_key);
        event.dataTransfer.effectAllowed = 'move';
        setDragged(true);
      }}
      onDragEnd={() => setDragged(false)}
      onClick={props.onClick}
      onContextMenu={(event) => {
        event.preventDefault();
        props.onContextMenu(event);
      }}
    >
      <ContactAvatar name={displayName} publicKey={contact.public_key} picture={contact.avatar_data} status={contact.status} />
      <div className="row-text">
        <div className="row-line">
          <span className="row-name truncate">
            <bdi>{highlightMatch(displayName, searchQuery)}</bdi>
            {contact.verified ? <span className="row-verified">✓</span> : null}
          </span>
          {lastTime ? <span className="row-time">{formatListTime(lastTime)}</span> : null}
        </div>
        <div className="row-line">
          <span className="row-preview truncate">{lastMsg ? plainPreview(lastMsg) : contact.status_text || ''}</span>
          <UnreadBadge count={unread} />
        </div>
      </div>
    </div>
  );
}
