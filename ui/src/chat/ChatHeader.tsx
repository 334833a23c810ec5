import type { Chat, Contact, GroupMember } from '../native/records';
import { contactStatusLine } from './chatIdentity';
import { Icon, type IconName } from '../kit/icons';

export interface HeaderAction {
  title: string;
  icon: IconName;
  danger?: boolean;
  run(): void;
}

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
  if (peerTyping) return <span style={{ color: 'var(--online)', fontStyle: 'italic' }}>печатает...</span>;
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
    <div
      className="chat-header"
      style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '10px 14px', borderBottom: '1px solid var(--divider)' }}
    >
      <div
        className="chat-header-avatar"
        style={{ position: 'relative', width: 40, height: 40, flexShrink: 0, cursor: onAvatarClick ? 'pointer' : undefined }}
        onClick={onAvatarClick}
      >
        {avatar ? (
          <img src={avatar} alt="" style={{ width: 40, height: 40, borderRadius: '50%', objectFit: 'cover' }} />
        ) : (
          <div
            style={{
              width: 40,
              height: 40,
              borderRadius: '50%',
              background: 'var(--accent)',
              color: '#000',
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'center',
              fontWeight: 'bold',
            }}
          >
            {title.charAt(0).toUpperCase()}
          </div>
        )}
        {direct && contact ? (
          <span className={`status-dot ${contact.status}`} style={{ position: 'absolute', right: 0, bottom: 0 }} />
        ) : null}
      </div>
      <div style={{ flex: 1, minWidth: 0 }}>
        <div className="chat-title truncate" style={{ fontWeight: 'bold' }}>
          {title}
        </div>
        <div className="chat-subtitle truncate" style={{ fontSize: 12, color: 'var(--text-secondary)' }}>
          <Subtitle chat={chat} contact={contact} members={members} peerTyping={peerTyping} />
        </div>
      </div>
      {actions.map((action) => (
        <button
          key={action.title}
          type="button"
          title={action.title}
          className={`chat-icon-button${action.danger ? ' danger' : ''}`}
          onClick={(event) => {
            event.stopPropagation();
            action.run();
          }}
        >
          <Icon name={action.icon} />
        </button>
      ))}
    </div>
  );
}
