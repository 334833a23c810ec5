import './contacts.css';
import { useEffect, useRef, useState } from 'react';
import { useAppStore } from '../store/StoreContext';
import { DialogActions } from './DialogActions';
import { MIN_LINK_KEY_LENGTH, parseInvitation } from './invitation';
import { isPublicKeyText } from './publicKey';
import { useModal } from '../kit/Modal';

export const CLOSE_AFTER_ADDED_MS = 1000;
const MIN_KEY_LENGTH = 20;

interface AddContactDialogProps {
  prefillPk: string;
  prefillNick: string;
  onClose(): void;
}

function initialInput(pk: string, nick: string): string {
  if (pk && nick) return `Lumora | ${nick} | ${pk}`;
  return pk;
}

// The problem with the key about to be sent, or null when it may go.
function keyProblem(key: string, ownKey: string | undefined): string | null {
  if (!key) return 'Вставьте приглашение или публичный ключ';
  if (key === ownKey) return 'Это ваш собственный ключ';
  if (key.length < MIN_KEY_LENGTH) return 'Слишком короткий ключ — скопируйте полный';
  if (!isPublicKeyText(key)) return 'Неверный ключ';
  return null;
}

export function AddContactDialog({ prefillPk, prefillNick, onClose }: AddContactDialogProps) {
  const addContact = useAppStore((state) => state.addContact);
  const ownKey = useAppStore((state) => state.identity?.public_key);
  const [input, setInput] = useState(() => initialInput(prefillPk, prefillNick));
  const [comment, setComment] = useState(prefillNick);
  const [parsedKey, setParsedKey] = useState(prefillPk);
  const [parsedNick, setParsedNick] = useState(prefillNick);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [done, setDone] = useState(false);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(
    () => () => {
      if (closeTimer.current) clearTimeout(closeTimer.current);
    },
    [],
  );

  // Esc closes the dialog as it closes the other dialogs (the shell raises the event).
  useEffect(() => {
    const close = () => closeRef.current();
    window.addEventListener('lumora:escape', close);
    return () => window.removeEventListener('lumora:escape', close);
  }, []);

  const onInput = (text: string) => {
    setInput(text);
    setError('');
    const invitation = parseInvitation(text);
    if (!invitation) return setParsedKey('');
    setParsedKey(invitation.pk);
    if (invitation.nick) {
      setParsedNick(invitation.nick);
      setComment(invitation.nick);
    }
  };

  const send = async () => {
    if (busy) return;
    const key = parsedKey || input.trim();
    const problem = keyProblem(key, ownKey);
    if (problem) return setError(problem);
    setBusy(true);
    setError('');
    try {
      await addContact(key, comment.trim());
      setDone(true);
      closeTimer.current = setTimeout(() => closeRef.current(), CLOSE_AFTER_ADDED_MS);
    } catch (reason) {
      setError(`Ошибка: ${String(reason)}`);
    } finally {
      setBusy(false);
    }
  };

  const recognised = parsedKey.length >= MIN_LINK_KEY_LENGTH;
  const dialog = useModal({ onClose, label: 'Добавить контакт' });
  return (
    <div className="dialog-backdrop add-contact-backdrop" {...dialog.backdrop}>
      <div className="dialog-card add-contact-card fade-in" {...dialog.card}>
        <h2 className="dialog-title">Добавить контакт</h2>
        {done ? (
          <div className="add-contact-done">✅ Контакт добавлен!</div>
        ) : (
          <>
            <div className="add-contact-howto">
              <b>Как получить ключ друга?</b>
              <br />
              Попроси его открыть <b>Настройки → Мой QR-код</b> и нажать
              <br />
              <b>«Копировать приглашение»</b> — затем вставь сюда
            </div>
            <label className="dialog-label" htmlFor="add-contact-input">
              Приглашение / ключ
              {recognised ? <span className="recognised-badge">✓ распознано</span> : null}
            </label>
            <textarea
              id="add-contact-input"
              autoFocus
              className={`add-contact-input${recognised ? ' recognised' : ''}`}
              value={input}
              placeholder={'Вставь приглашение:\nLumora | Nickname | PublicKey\n\nили просто публичный ключ'}
              onChange={(event) => onInput(event.target.value)}
            />
            {recognised ? (
              <div className="recognised-line">
                <span>🔑 Ключ: {parsedKey.slice(0, 12)}…</span>
                {parsedNick ? (
                  <span>
                    👤 Ник: <b>{parsedNick}</b>
                  </span>
                ) : null}
              </div>
            ) : null}
            <label className="dialog-label" htmlFor="add-contact-comment">
              Комментарий (необязательно)
            </label>
            <input
              id="add-contact-comment"
              value={comment}
              placeholder="Например: откуда вы знакомы"
              onChange={(event) => setComment(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === 'Enter') void send();
              }}
            />
            <DialogActions
              error={error}
              busy={busy}
              label="Добавить"
              busyLabel="Добавление..."
              onCancel={onClose}
              onConfirm={() => void send()}
            />
          </>
        )}
      </div>
    </div>
  );
}
