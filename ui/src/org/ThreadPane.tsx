import { useState } from 'react';
import { renderRichText } from '../kit/richText';
import type { OrgMessage } from '../native/orgRecords';
import { useAppStore } from '../store/StoreContext';
import { authorName } from './OrgMessageItem';

function ThreadEntry({ message }: { message: OrgMessage }) {
  return (
    <div className="org-thread-entry" data-message={message.id}>
      <div className="org-message-author">{authorName(message)}</div>
      <div className="org-message-text">
        {message.is_deleted ? <span className="org-message-deleted">Сообщение удалено</span> : renderRichText(message.content)}
      </div>
    </div>
  );
}

// The replies under one message, oldest first, with a field that answers in the
// thread. Replies of others arrive live while the thread is open.
export function ThreadPane({ orgId, channelId, parent }: { orgId: string; channelId: string; parent: OrgMessage }) {
  const replies = useAppStore((state) => state.threadMessages);
  const setActiveThread = useAppStore((state) => state.setActiveThread);
  const sendThreadMessage = useAppStore((state) => state.sendThreadMessage);
  const [text, setText] = useState('');
  const [sending, setSending] = useState(false);

  const send = async () => {
    const content = text.trim();
    if (!content || sending) return;
    setSending(true);
    setText('');
    try {
      await sendThreadMessage(orgId, channelId, parent.id, content);
    } catch {
      setText(content);
    } finally {
      setSending(false);
    }
  };

  return (
    <aside className="org-thread" aria-label="Тред">
      <div className="org-thread-header">
        <span>Тред</span>
        <button type="button" title="Закрыть тред" onClick={() => setActiveThread(null)} aria-label="Закрыть тред">
          <span aria-hidden="true">✕</span>
        </button>
      </div>
      <ThreadEntry message={parent} />
      <div className="org-thread-count">{replies.length === 0 ? 'Ответов пока нет' : `Ответов: ${replies.length}`}</div>
      <div className="org-thread-replies">
        {replies.map((reply) => (
          <ThreadEntry key={reply.id} message={reply} />
        ))}
      </div>
      <textarea
        className="org-thread-input"
        rows={2}
        placeholder="Ответить в треде"
        aria-label="Ответить в треде"
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && !event.shiftKey) {
            event.preventDefault();
            void send();
          }
        }}
      />
    </aside>
  );
}
