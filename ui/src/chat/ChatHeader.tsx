import type { Chat, Contact, GroupMember } from '../native/records';
import { contactStatusLine } from './chatIdentity';
import { Icon } from '../kit/icons';
import type { HeaderAction } from './headerAction';
import { HeaderOverflowMenu } from './HeaderOverflowMenu';
import './chat.css';

export interface ChatHeaderProps {
  chat: Chat;
  title: string;
  contact: Contact | undefined;
  members: readonly GroupMember[];
  peerTyping: boolean;
  actions: HeaderAction[];
  // Opens the contact's profile, where there is one to open.
  onAvatarClick?: () => void;
}

function Subtitle({ chat, contact, members, peerTyping }: Omit<ChatHeaderProps, 'title' | 'actions' | 'onAvatarClick'>) {
  if (chat.chat_type === 'group') return <>{members.length} участн.</>;
  if (peerTyping) return <span className="typing-now">печатает...</span>;
  if (contact) {
    const line = contactStatusLine(contact, Math.floor(Date.now() / 1000));
    const color = line.tone === 'online' ? 'var(--online)' : line.tone === 'muted' ? 'var(--text-muted)' : undefined;
    return <span style={{ color }}>{line.text}</span>;
  }
  if (chat.peer_key) return <>{chat.peer_key.slice(0, 24)}…</>;
  return <>неизвестно</>;
}

export function ChatHeader({ chat, title, contact, members, peerTyping, actions, onAvatarClick }: ChatHeaderProps) {
  const direct = chat.chat_type === 'direct';
  const avatar = direct ? contact?.avatar_data : null;
  return (
    <div className="chat-header">
      <div className={onAvatarClick ? 'chat-header-avatar opens-profile' : 'chat-header-avatar'} onClick={onAvatarClick}>
        {avatar ? (
          <img src={avatar} alt="" className="chat-avatar-picture" />
        ) : (
          <div className="chat-avatar-letter">{title.charAt(0).toUpperCase()}</div>
        )}
        {direct && contact ? <span className={`status-dot chat-avatar-status ${contact.status}`} /> : null}
      </div>
      <div className="chat-heading">
        <div className="chat-title truncate">
          <bdi>{title}</bdi>
        </div>
        <div className="chat-subtitle truncate">
          <Subtitle chat={chat} contact={contact} members={members} peerTyping={peerTyping} />
        </div>
      </div>
      {actions.map((action) => (
        <button
          key={action.title}
          type="button"
          title={action.title}
          aria-label={action.title}
          className={`chat-icon-button header-action${action.danger ? ' danger' : ''}`}
          onClick={(event) => {
            event.stopPropagation();
            action.run();
          }}
        >
          <Icon name={action.icon} />
        </button>
      ))}
      <HeaderOverflowMenu actions={actions} />
    </div>
  );
}
