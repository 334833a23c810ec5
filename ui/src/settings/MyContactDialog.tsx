import QRCode from 'qrcode';
import { useEffect, useState } from 'react';
import { copyText } from '../bridge/clipboard';
import { BearLogo } from '../brand/BearLogo';
import { useModal } from '../kit/Modal';
import { useFlash } from '../onboarding/useFlash';
import { formatInvitation } from './settingsRules';
import './settings.css';

interface CardProps {
  nickname: string;
  publicKey: string;
  avatar: string | null;
  shortId: string;
  onClose(): void;
}

// The own contact card: what another user scans or pastes into "Добавить контакт".
export function MyContactDialog({ nickname, publicKey, avatar, shortId, onClose }: CardProps) {
  const invitation = formatInvitation(nickname, publicKey, shortId);
  const [qr, setQr] = useState<string | null>(null);
  const [copied, flashCopied] = useFlash();

  useEffect(() => {
    let gone = false;
    QRCode.toDataURL(invitation, { width: 256, margin: 2, color: { dark: '#1a1a1a', light: '#ffffff' } })
      .then((image) => {
        if (!gone) setQr(image);
      })
      .catch((error: unknown) => console.error('[settings] the invitation QR code failed:', error));
    return () => {
      gone = true;
    };
  }, [invitation]);

  const copy = (text: string) => void copyText(text).then((done) => done && flashCopied());

  const dialog = useModal({ onClose, label: 'Мой контакт' });
  return (
    <div className="my-contact-overlay" {...dialog.backdrop}>
      <div className="my-contact-card fade-in" {...dialog.card}>
        <div className="my-contact-head">
          <span className="my-contact-title">Мой контакт</span>
          <button type="button" className="btn-icon" title="Закрыть" onClick={onClose} aria-label="Закрыть">
            <span aria-hidden="true">✕</span>
          </button>
        </div>
        <div className="my-contact-person">
          <div className="my-contact-avatar">
            {avatar ? (
              <img src={avatar} alt="" className="my-contact-avatar-picture" />
            ) : (
              <BearLogo size={56} className="my-contact-logo" />
            )}
          </div>
          <div className="my-contact-name">{nickname}</div>
          {shortId ? <span className="my-contact-short-id">@{shortId}</span> : null}
          {qr ? <img className="my-contact-qr" src={qr} alt="QR-код" /> : <div className="my-contact-qr-waiting">...</div>}
          <div className="my-contact-qr-hint">Покажи этот экран или отправь скриншот другому пользователю</div>
        </div>
        <div className="my-contact-key-label">Публичный ключ</div>
        <div className="my-contact-key-row">
          <span className="my-contact-key">{publicKey}</span>
          <button
            type="button"
            className="btn-icon"
            title="Копировать ключ"
            onClick={() => copy(publicKey)}
            aria-label="Копировать ключ"
          >
            <span aria-hidden="true">📋</span>
          </button>
        </div>
        <button type="button" className="btn-primary my-contact-share" onClick={() => copy(invitation)}>
          {copied ? '✓ Скопировано!' : '📤 Копировать приглашение'}
        </button>
        <div className="my-contact-note">
          Приглашение — текст вида <b>{`Lumora | ${nickname} | ...`}</b>
          <br />
          Другой пользователь вставляет его в «Добавить контакт» — все поля заполнятся сами
        </div>
      </div>
    </div>
  );
}
