// "Профиль контакта": identity and presence of one stored contact, its local
// name, notes and marks, seven days of activity, the safety number, and its
// deletion. Every change stays on this device.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { copyText } from '../bridge/clipboard';
import * as native from '../native/commands';
import type { Contact } from '../native/records';
import { placeholderChat } from '../store/selection';
import { useAppStore, useAppStoreApi } from '../store/StoreContext';
import { ActivityChart } from './ActivityChart';
import { ACTIVITY_DAYS, activityCounts, contactDisplayName, presenceLine } from './profileFacts';
import './profile.css';
import { ToggleSwitch } from './ToggleSwitch';
import { useModal } from '../kit/Modal';

const FLASH_MS = 2000;
const ACTIVITY_MESSAGES = 500;
const ignore = () => {};

const trimmedOrNull = (text: string) => text.trim() || null;

// A flag that is set for two seconds, then clears itself.
function useFlash(): [boolean, () => void] {
  const [shown, setShown] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const flash = () => {
    clearTimeout(timer.current);
    setShown(true);
    timer.current = setTimeout(() => setShown(false), FLASH_MS);
  };
  return [shown, flash];
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="profile-section">
      <div className="profile-section-title">{title}</div>
      {children}
    </section>
  );
}

function SwitchRow(props: { label: string; value: boolean; color?: string; onToggle(): void }) {
  return (
    <div
      className="profile-switch-row"
      style={props.value && props.color ? { color: props.color } : undefined}
      onClick={props.onToggle}
    >
      <span>{props.label}</span>
      <ToggleSwitch value={props.value} color={props.color} label={props.label} />
    </div>
  );
}

export function ContactProfile({ contact, onClose }: { contact: Contact; onClose(): void }) {
  const store = useAppStoreApi();
  const chats = useAppStore((state) => state.chats);
  const [safetyNumber, setSafetyNumber] = useState('');
  const [alias, setAlias] = useState(contact.local_alias ?? '');
  const [notes, setNotes] = useState(contact.notes ?? '');
  const [favorite, setFavorite] = useState(contact.is_favorite);
  const [blocked, setBlocked] = useState(contact.is_blocked);
  const [saved, flashSaved] = useFlash();
  const [keyCopied, flashKeyCopied] = useFlash();
  const [confirming, setConfirming] = useState(false);
  const [stealth, setStealth] = useState(false);
  const [activity, setActivity] = useState<number[]>(() => new Array(ACTIVITY_DAYS).fill(0));

  const publicKey = contact.public_key;
  const directChat = chats.find((chat) => chat.chat_type === 'direct' && chat.peer_key === publicKey);
  const directChatId = directChat && directChat.id > 0 ? directChat.id : null;
  const name = contactDisplayName(contact);

  useEffect(() => {
    let current = true;
    native
      .getSafetyNumber(publicKey)
      .then((number) => current && setSafetyNumber(number))
      .catch(() => current && setSafetyNumber(''));
    native
      .getStealthList()
      .then((keys) => current && setStealth(keys.includes(publicKey)))
      .catch(ignore);
    return () => {
      current = false;
    };
  }, [publicKey]);

  useEffect(() => {
    if (directChatId === null) return;
    let current = true;
    native
      .getMessages(directChatId, ACTIVITY_MESSAGES)
      .then((messages) => current && setActivity(activityCounts(messages, Date.now())))
      .catch(ignore);
    return () => {
      current = false;
    };
  }, [directChatId]);

  const openChat = () => {
    const state = store.getState();
    state.setActiveChat(directChat ?? placeholderChat(publicKey));
    state.setPage('main');
    onClose();
  };

  const toggleStealth = async () => {
    try {
      if (stealth) await native.removeStealth(publicKey);
      else await native.addStealth(publicKey);
    } catch {
      return;
    }
    setStealth(!stealth);
  };

  const save = async () => {
    try {
      await native.updateContact({
        publicKey,
        alias: trimmedOrNull(alias),
        notes: trimmedOrNull(notes),
        isFavorite: favorite,
        isBlocked: blocked,
      });
      await store.getState().loadContacts();
    } catch {
      return;
    }
    flashSaved();
  };

  const remove = async () => {
    try {
      await store.getState().deleteContact(publicKey);
    } catch {
      return;
    }
    onClose();
  };

  const copyKey = () => {
    void copyText(publicKey);
    flashKeyCopied();
  };

  const dialog = useModal({ onClose, label: 'Профиль контакта' });
  return (
    <div className="profile-backdrop" {...dialog.backdrop}>
      <div className="profile-card fade-in" {...dialog.card}>
        <div className="profile-header">
          <button type="button" className="profile-back" title="Назад" onClick={onClose} aria-label="Назад">
            <span aria-hidden="true">←</span>
          </button>
          <span className="profile-title">Профиль контакта</span>
        </div>
        <div className="profile-identity">
          <div className="profile-avatar">
            {contact.avatar_data ? <img src={contact.avatar_data} alt="" /> : (name.charAt(0) || '?').toUpperCase()}
            <span className={`status-dot ${contact.status} profile-status-dot`} />
          </div>
          <div className="profile-name">{name}</div>
          {contact.nickname !== name ? <div className="profile-nickname">{contact.nickname}</div> : null}
          {contact.status_text ? <div className="profile-status-text">"{contact.status_text}"</div> : null}
          <div className={contact.status === 'online' ? 'profile-presence online' : 'profile-presence'}>
            {presenceLine(contact, Date.now() / 1000)}
          </div>
          <div className="profile-badges">
            {contact.verified ? <span className="profile-badge verified">✓ Верифицирован</span> : null}
            {contact.is_favorite ? <span className="profile-badge favourite">★ Избранное</span> : null}
          </div>
        </div>
        <div className="profile-actions">
          <button type="button" className="btn-primary" onClick={openChat}>
            💬 Написать
          </button>
        </div>
        <div className="profile-body">
          <Section title="Публичный ключ">
            <div className="profile-key">
              <span className="profile-key-text">{publicKey}</span>
              <button type="button" className="profile-copy" title="Копировать" onClick={copyKey} aria-label="Копировать">
                <span aria-hidden="true">{keyCopied ? '✓' : '📋'}</span>
              </button>
            </div>
          </Section>
          <Section title="Отображаемое имя">
            <input
              value={alias}
              placeholder={contact.nickname}
              aria-label="Отображаемое имя"
              onChange={(event) => setAlias(event.target.value)}
            />
          </Section>
          <Section title="Заметки">
            <textarea
              className="profile-notes"
              value={notes}
              placeholder="Личные заметки о контакте..."
              aria-label="Личные заметки о контакте"
              onChange={(event) => setNotes(event.target.value)}
            />
          </Section>
          <Section title="Параметры">
            <SwitchRow label="★ Избранное" value={favorite} onToggle={() => setFavorite(!favorite)} />
            <SwitchRow label="🚫 Заблокировать" value={blocked} color="var(--busy)" onToggle={() => setBlocked(!blocked)} />
            <SwitchRow label="👁 Режим невидимки" value={stealth} color="var(--away)" onToggle={() => void toggleStealth()} />
          </Section>
          <Section title="Активность (7 дней)">
            <ActivityChart days={activity} />
          </Section>
          {safetyNumber ? (
            <Section title="Код безопасности">
              <div className="profile-hint">Сравните этот код с контактом для подтверждения безопасности канала</div>
              <div className="profile-safety-number" data-testid="safety-number">
                {safetyNumber}
              </div>
            </Section>
          ) : null}
          <button type="button" className="btn-primary profile-wide" onClick={() => void save()}>
            {saved ? '✓ Сохранено' : 'Сохранить'}
          </button>
          {confirming ? (
            <div className="profile-confirm">
              <div className="profile-confirm-text">Удалить {name}?</div>
              <div className="profile-confirm-buttons">
                <button type="button" className="btn-secondary" onClick={() => setConfirming(false)}>
                  Отмена
                </button>
                <button type="button" className="profile-delete-confirm" onClick={() => void remove()}>
                  Удалить
                </button>
              </div>
            </div>
          ) : (
            <button type="button" className="btn-secondary profile-wide profile-delete" onClick={() => setConfirming(true)}>
              Удалить контакт
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
