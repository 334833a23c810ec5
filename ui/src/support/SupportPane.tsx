// The support desk as one conversation: the user's tickets and the staff's
// replies, loaded every 3 s while the pane exists, shown or not. A reply that
// arrives while the pane is hidden is reported, for the dot of its entries.
// While the window itself is hidden nobody can see that dot, so the poll sleeps
// and loads again the moment the window is shown.
import { useCallback, useEffect, useRef, useState } from 'react';
import { isWindowVisible } from '../local/visibility';
import { getSupportHistory, sendSupportMessage } from '../native/commands';
import { headerStatus, itemTime, statusLook, supportItems, type SupportItem } from './supportItems';
import './support.css';

export const SUPPORT_POLL_MS = 3000;
export const SEND_FAILED = 'Не удалось отправить. Проверьте подключение.';

const two = (value: number) => String(value).padStart(2, '0');

export interface SupportPaneProps {
  visible: boolean;
  onUnreadReply(): void;
}

export function SupportPane({ visible, onUnreadReply }: SupportPaneProps) {
  const [items, setItems] = useState<SupportItem[]>([]);
  const [input, setInput] = useState('');
  const [loading, setLoading] = useState(true);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState('');
  const seenReplies = useRef<Set<string> | null>(null);
  const visibleRef = useRef(visible);
  visibleRef.current = visible;
  const onUnreadRef = useRef(onUnreadReply);
  onUnreadRef.current = onUnreadReply;
  const startedLoads = useRef(0);
  const appliedLoad = useRef(0);
  const alive = useRef(true);
  const conversation = useRef<HTMLDivElement>(null);

  // An answer older than one already shown is dropped.
  const load = useCallback(async () => {
    const sequence = ++startedLoads.current;
    try {
      const built = supportItems(await getSupportHistory());
      if (!alive.current || !built || sequence < appliedLoad.current) return;
      appliedLoad.current = sequence;
      if (seenReplies.current === null) {
        seenReplies.current = new Set(built.replyIds);
      } else {
        let fresh = false;
        for (const id of built.replyIds) {
          if (seenReplies.current.has(id)) continue;
          seenReplies.current.add(id);
          fresh = true;
        }
        if (fresh && !visibleRef.current) onUnreadRef.current();
      }
      setItems(built.items);
    } catch (reason) {
      console.error('support load', reason);
    } finally {
      if (alive.current) setLoading(false);
    }
  }, []);

  // The next poll starts once the previous one has ended.
  useEffect(() => {
    alive.current = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let polling = false;
    const poll = async () => {
      polling = true;
      await load();
      polling = false;
      if (alive.current && isWindowVisible()) timer = setTimeout(() => void poll(), SUPPORT_POLL_MS);
    };
    const onVisibility = () => {
      clearTimeout(timer);
      timer = undefined;
      if (isWindowVisible() && !polling) void poll();
    };
    document.addEventListener('visibilitychange', onVisibility);
    void poll();
    return () => {
      alive.current = false;
      clearTimeout(timer);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [load]);

  useEffect(() => {
    if (visible) conversation.current?.lastElementChild?.scrollIntoView?.({ behavior: 'smooth', block: 'end' });
  }, [items, visible]);

  // A failed message stays in the input, so nothing typed is lost.
  const send = async () => {
    const text = input.trim();
    if (!text || sending) return;
    setSending(true);
    setError('');
    const now = new Date();
    const pendingId = `tmp-${now.getTime()}`;
    setItems((shown) => [
      ...shown,
      { id: pendingId, text, fromUser: true, time: `${two(now.getHours())}:${two(now.getMinutes())}`, pending: true },
    ]);
    setInput('');
    try {
      await sendSupportMessage(text);
      await load();
    } catch {
      setError(SEND_FAILED);
      setItems((shown) => shown.filter((item) => item.id !== pendingId));
      setInput((typed) => typed || text);
    } finally {
      setSending(false);
    }
  };

  const status = headerStatus(items);
  const look = status ? statusLook(status) : null;

  return (
    <div className={visible ? 'support-pane shown' : 'support-pane'}>
      <div className="support-header">
        <div className="support-picture">🛡</div>
        <div className="support-titles">
          <div className="support-title">Поддержка</div>
          <div className="support-subtitle">Служба поддержки Лумора</div>
        </div>
        {look ? (
          <span
            className="support-chip"
            style={{ background: look.background, color: look.color, border: `1px solid ${look.border}` }}
          >
            {look.label}
          </span>
        ) : null}
      </div>
      <div className="support-conversation" ref={conversation}>
        {loading ? (
          <div className="support-loading">Загрузка…</div>
        ) : items.length === 0 ? (
          <div className="support-empty">
            <div className="support-empty-icon">🛡️</div>
            <div className="support-empty-title">Служба поддержки</div>
            <div className="support-empty-text">
              Опишите вашу проблему — мы ответим как можно скорее.
              <br />
              Ответы приходят здесь же.
            </div>
          </div>
        ) : (
          items.map((item) => (
            <div key={item.id} className={`support-row-item ${item.fromUser ? 'mine' : 'theirs'}`} data-support-item={item.id}>
              <div className="support-bubble">
                <div className="support-text">{item.text}</div>
                <div className="support-meta">
                  {item.pending ? item.time : itemTime(item.time)}
                  {item.status ? ` · ${statusLook(item.status).label}` : ''}
                </div>
              </div>
            </div>
          ))
        )}
      </div>
      {error ? (
        <div className="support-error" role="alert">
          {error}
        </div>
      ) : null}
      <div className="support-input-row">
        <input
          value={input}
          placeholder="Напишите сообщение…"
          aria-label="Напишите сообщение"
          disabled={sending}
          onChange={(event) => setInput(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && !event.shiftKey) {
              event.preventDefault();
              void send();
            }
          }}
        />
        <button
          type="button"
          title="Отправить"
          disabled={sending || !input.trim()}
          onClick={() => void send()}
          aria-label="Отправить"
        >
          <span aria-hidden="true">↑</span>
        </button>
      </div>
    </div>
  );
}
