import QRCode from 'qrcode';
import { useEffect, useState } from 'react';
import { copyText } from '../bridge/clipboard';
import { BearLogo } from '../brand/BearLogo';
import { useFlash } from '../onboarding/useFlash';
import { formatInvitation } from './settingsRules';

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

  return (
    <div
      className="my-contact-overlay"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
      style={{
        position: 'fixed',
        inset: 0,
        background: 'rgba(0,0,0,0.6)',
        zIndex: 300,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      <div
        className="my-contact-card fade-in"
        role="dialog"
        aria-label="Мой контакт"
        style={{
          width: 360,
          padding: '24px 28px',
          borderRadius: 18,
          maxHeight: '90vh',
          overflowY: 'auto',
          background: 'var(--bg-primary)',
          boxSizing: 'border-box',
        }}
      >
        <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center' }}>
          <span style={{ fontSize: 17, fontWeight: 'bold' }}>Мой контакт</span>
          <button type="button" className="btn-icon" title="Закрыть" onClick={onClose}>
            ✕
          </button>
        </div>
        <div style={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 6, marginTop: 12 }}>
          <div style={{ width: 64, height: 64, borderRadius: '50%', overflow: 'hidden' }}>
            {avatar ? (
              <img src={avatar} alt="" style={{ width: 64, height: 64, objectFit: 'cover' }} />
            ) : (
              <BearLogo size={56} style={{ margin: 4 }} />
            )}
          </div>
          <div style={{ fontSize: 18, fontWeight: 'bold' }}>{nickname}</div>
          {shortId ? (
            <span style={{ background: 'rgba(142,133,238,0.15)', borderRadius: 6, padding: '2px 8px' }}>@{shortId}</span>
          ) : null}
          {qr ? (
            <img className="my-contact-qr" src={qr} alt="QR-код" style={{ width: 200, height: 200 }} />
          ) : (
            <div style={{ width: 200, height: 200, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>...</div>
          )}
          <div style={{ fontSize: 12, color: 'var(--text-secondary)', textAlign: 'center' }}>
            Покажи этот экран или отправь скриншот другому пользователю
          </div>
        </div>
        <div style={{ fontSize: 12, color: 'var(--text-secondary)', marginTop: 12 }}>Публичный ключ</div>
        <div style={{ display: 'flex', gap: 8, alignItems: 'center' }}>
          <span style={{ fontFamily: 'monospace', fontSize: 12, wordBreak: 'break-all' }}>{publicKey}</span>
          <button type="button" className="btn-icon" title="Копировать ключ" onClick={() => copy(publicKey)}>
            📋
          </button>
        </div>
        <button type="button" className="btn-primary" style={{ width: '100%', marginTop: 12 }} onClick={() => copy(invitation)}>
          {copied ? '✓ Скопировано!' : '📤 Копировать приглашение'}
        </button>
        <div style={{ fontSize: 12, color: 'var(--text-muted)', marginTop: 12 }}>
          Приглашение — текст вида <b>{`Lumora | ${nickname} | ...`}</b>
          <br />
          Другой пользователь вставляет его в «Добавить контакт» — все поля заполнятся сами
        </div>
      </div>
    </div>
  );
}
