import { useRef } from 'react';
import { copyText } from '../bridge/clipboard';
import { BearLogo } from '../brand/BearLogo';
import { useFlash } from '../onboarding/useFlash';
import { ErrorLine, FieldLabel, monoStyle, SectionCard, textFieldStyle } from './SettingsParts';
import type { SettingsForm } from './useSettingsForm';

function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

interface ProfileProps {
  form: SettingsForm;
  publicKey: string;
  onOpenCard?: () => void;
}

export function ProfileSection({ form, publicKey, onOpenCard }: ProfileProps) {
  const chooser = useRef<HTMLInputElement>(null);
  const [copied, flashCopied] = useFlash();
  const { fields, set } = form;

  const choosePicture = async (file: File | undefined) => {
    if (!file) return;
    try {
      set('avatar_data', await readAsDataUrl(file));
    } catch (error) {
      console.error('[settings] the picture could not be read:', error);
    }
  };

  return (
    <SectionCard title="Мой профиль" name="profile">
      <div style={{ display: 'flex', flexDirection: 'column', alignItems: 'center' }}>
        <div
          className="settings-avatar"
          title="Нажмите для смены фото"
          onClick={() => chooser.current?.click()}
          style={{ width: 80, height: 80, borderRadius: '50%', overflow: 'hidden', cursor: 'pointer', position: 'relative' }}
        >
          {fields.avatar_data ? (
            <img src={fields.avatar_data} alt="" style={{ width: 80, height: 80, objectFit: 'cover' }} />
          ) : (
            <BearLogo size={64} style={{ margin: 8 }} />
          )}
          <div className="settings-avatar-strip">📷</div>
        </div>
        <input
          ref={chooser}
          type="file"
          accept="image/*"
          hidden
          onChange={(event) => void choosePicture(event.target.files?.[0])}
        />
        <div style={{ fontSize: 12, color: 'var(--text-muted)', marginTop: 4 }}>Нажмите для смены фото</div>
        {fields.avatar_data ? (
          <button type="button" className="btn-secondary" onClick={() => set('avatar_data', '')}>
            Удалить фото
          </button>
        ) : null}
      </div>
      <FieldLabel htmlFor="settings-nickname">Отображаемое имя</FieldLabel>
      <input
        id="settings-nickname"
        className="input"
        placeholder="Ваше имя"
        value={fields.nickname}
        onChange={(event) => set('nickname', event.target.value)}
        style={textFieldStyle}
      />
      <ErrorLine text={form.nicknameError} />
      <FieldLabel>Публичный ключ (ваш «номер»)</FieldLabel>
      <div style={{ display: 'flex', gap: 8, alignItems: 'center' }}>
        <span className="settings-public-key" style={monoStyle}>
          {publicKey}
        </span>
        <button
          type="button"
          className="btn-icon"
          title="Копировать"
          onClick={() => void copyText(publicKey).then((done) => done && flashCopied())}
        >
          {copied ? '✓' : '📋'}
        </button>
      </div>
      {onOpenCard ? (
        <button type="button" className="btn-secondary" onClick={onOpenCard} style={{ marginTop: 12, width: '100%' }}>
          📲 Мой QR-код / Поделиться
        </button>
      ) : null}
    </SectionCard>
  );
}
