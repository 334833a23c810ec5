import { useState } from 'react';
import { ConfirmDialog, type Confirmation } from '../kit/ConfirmDialog';
import { renderRichText } from '../kit/richText';
import type { OrgMessage } from '../native/orgRecords';
import { useAppStore } from '../store/StoreContext';
import { AnnouncementCard, KudosCard, PollCard } from './MessageCards';
import { messageForm } from './messageForms';
import { replyCountText } from './channelViewRules';

export const REACTION_CHOICES = ['👍', '❤️', '😂', '😮', '😢', '🔥', '👎', '🎉'] as const;

export interface OrgMessageItemProps {
  message: OrgMessage;
  myKey: string;
  orgId: string;
  channelId: string;
  onReply(): void;
  onAuthor(senderPk: string): void;
}

export const authorName = (message: OrgMessage) => message.sender?.nickname || `${message.sender_pk.slice(0, 10)}…`;

const twoDigits = (value: number) => String(value).padStart(2, '0');

function timeOf(text: string): { time: string; full: string } {
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return { time: '', full: '' };
  const time = `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
  return { time, full: `${date.toLocaleDateString()} ${time}` };
}

const ignore = () => {};

// One message of a workspace channel: its author, its body in the first form that
// fits, its reactions and, while hovered, its actions. Failures change nothing
// and show nothing.
export function OrgMessageItem({ message, myKey, orgId, channelId, onReply, onAuthor }: OrgMessageItemProps) {
  const editOrgMessage = useAppStore((state) => state.editOrgMessage);
  const deleteOrgMessage = useAppStore((state) => state.deleteOrgMessage);
  const reactOrgMessage = useAppStore((state) => state.reactOrgMessage);
  const unreactOrgMessage = useAppStore((state) => state.unreactOrgMessage);
  const pinOrgMessage = useAppStore((state) => state.pinOrgMessage);
  const setActiveThread = useAppStore((state) => state.setActiveThread);
  const [hovered, setHovered] = useState(false);
  const [editing, setEditing] = useState(false);
  const [editText, setEditText] = useState('');
  const [pickerOpen, setPickerOpen] = useState(false);
  const [confirmation, setConfirmation] = useState<Confirmation | null>(null);

  const name = authorName(message);
  const { time, full } = timeOf(message.created_at);
  const reactions = message.reactions ?? [];
  const deleted = Boolean(message.is_deleted);
  const form = deleted ? { kind: 'text' as const } : messageForm(message.content);

  const toggleReaction = (emoji: string) => {
    setPickerOpen(false);
    const mine = reactions.some((reaction) => reaction.emoji === emoji && reaction.mine);
    const change = mine ? unreactOrgMessage : reactOrgMessage;
    change(orgId, channelId, message.id, emoji).catch(ignore);
  };

  const saveEdit = () => {
    const text = editText.trim();
    setEditing(false);
    if (text && text !== message.content) editOrgMessage(orgId, channelId, message.id, text).catch(ignore);
  };

  const body = () => {
    if (deleted) return <div className="org-message-deleted">Сообщение удалено</div>;
    if (editing) {
      return (
        <div className="org-message-edit">
          <textarea
            autoFocus
            value={editText}
            onChange={(event) => setEditText(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter' && !event.shiftKey) {
                event.preventDefault();
                saveEdit();
              } else if (event.key === 'Escape') setEditing(false);
            }}
          />
          <div className="org-message-edit-actions">
            <button type="button" onClick={() => setEditing(false)}>
              Отмена
            </button>
            <button type="button" className="btn-primary" onClick={saveEdit}>
              Сохранить
            </button>
          </div>
        </div>
      );
    }
    switch (form.kind) {
      case 'announcement':
        return <AnnouncementCard title={form.title} body={form.body} />;
      case 'kudos':
        return <KudosCard author={name} recipient={form.recipient} message={form.message} />;
      case 'poll':
        return <PollCard question={form.question} options={form.options} reactions={reactions} onVote={toggleReaction} />;
      default:
        return <div className="org-message-text">{renderRichText(message.content)}</div>;
    }
  };

  return (
    <div
      className={`org-message${hovered ? ' hovered' : ''}`}
      data-message={message.id}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => {
        setHovered(false);
        setPickerOpen(false);
      }}
    >
      <button type="button" className="org-message-avatar" onClick={() => onAuthor(message.sender_pk)}>
        {message.sender?.avatar_url ? (
          <img src={message.sender.avatar_url} alt="" />
        ) : (
          <span className="initials">{name.slice(0, 2).toUpperCase()}</span>
        )}
      </button>
      <div className="org-message-main">
        <div className="org-message-head">
          <button type="button" className="org-message-author" onClick={() => onAuthor(message.sender_pk)}>
            <bdi>{name}</bdi>
          </button>
          <span className="org-message-time" title={full}>
            {time}
          </span>
          {message.is_edited ? <span className="org-message-edited">(ред.)</span> : null}
        </div>
        {body()}
        {!deleted && reactions.length > 0 && form.kind !== 'poll' ? (
          <div className="org-reactions">
            {reactions.map((reaction) => (
              <button
                key={reaction.emoji}
                type="button"
                className={`org-reaction${reaction.mine ? ' mine' : ''}`}
                title={reaction.mine ? 'Убрать реакцию' : 'Добавить реакцию'}
                onClick={() => toggleReaction(reaction.emoji)}
              >
                {reaction.emoji} {reaction.count}
              </button>
            ))}
          </div>
        ) : null}
        {!deleted && (message.reply_count ?? 0) > 0 ? (
          <button type="button" className="org-thread-count" title="Тред" onClick={() => setActiveThread(message)}>
            💬 {replyCountText(message.reply_count ?? 0)}
          </button>
        ) : null}
      </div>
      {hovered && !deleted && !editing ? (
        <div className="org-message-actions">
          <button type="button" title="Реакция" onClick={() => setPickerOpen((open) => !open)} aria-label="Реакция">
            <span aria-hidden="true">😊</span>
          </button>
          <button type="button" title="Ответить" onClick={onReply} aria-label="Ответить">
            <span aria-hidden="true">↩</span>
          </button>
          <button type="button" title="Тред" onClick={() => setActiveThread(message)} aria-label="Тред">
            <span aria-hidden="true">💬</span>
          </button>
          <button
            type="button"
            title="Закрепить"
            onClick={() => pinOrgMessage(orgId, channelId, message.id).catch(ignore)}
            aria-label="Закрепить"
          >
            <span aria-hidden="true">📌</span>
          </button>
          {message.sender_pk === myKey ? (
            <>
              <button
                type="button"
                title="Изменить"
                onClick={() => {
                  setEditText(message.content);
                  setEditing(true);
                }}
                aria-label="Изменить"
              >
                <span aria-hidden="true">✏</span>
              </button>
              <button
                type="button"
                title="Удалить"
                className="danger"
                onClick={() =>
                  setConfirmation({
                    text: 'Удалить сообщение?',
                    action: () => void deleteOrgMessage(orgId, channelId, message.id).catch(ignore),
                  })
                }
                aria-label="Удалить"
              >
                <span aria-hidden="true">🗑</span>
              </button>
            </>
          ) : null}
          {pickerOpen ? (
            <div className="org-emoji-picker">
              {REACTION_CHOICES.map((emoji) => (
                <button key={emoji} type="button" onClick={() => toggleReaction(emoji)}>
                  {emoji}
                </button>
              ))}
            </div>
          ) : null}
        </div>
      ) : null}
      {confirmation ? <ConfirmDialog confirmation={confirmation} onClose={() => setConfirmation(null)} /> : null}
    </div>
  );
}
