import { useRef } from 'react';
import { copyText } from '../bridge/clipboard';
import { BearLogo } from '../brand/BearLogo';
import { useFlash } from '../onboarding/useFlash';
import { ErrorLine, FieldLabel, SectionCard } from './SettingsParts';
import type { SettingsForm } from './useSettingsForm';
import './settings.css';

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
      <div className="settings-profile-person">
        <button
          type="button"
          className="settings-avatar"
          title="Нажмите для смены фото"
          aria-label="Сменить фото"
          onClick={() => chooser.current?.click()}
        >
          {fields.avatar_data ? (
            <img src={fields.avatar_data} alt="" className="settings-avatar-picture" />
          ) : (
            <BearLogo size={64} className="settings-avatar-logo" />
          )}
          <span className="settings-avatar-strip" aria-hidden="true">
            📷
          </span>
        </button>
        <input
          ref={chooser}
          type="file"
          accept="image/*"
          hidden
          onChange={(event) => void choosePicture(event.target.files?.[0])}
        />
        <div className="settings-avatar-hint">Нажмите для смены фото</div>
        {fields.avatar_data ? (
          <button type="button" className="btn-secondary" onClick={() => set('avatar_data', '')}>
            Удалить фото
          </button>
        ) : null}
      </div>
      <FieldLabel htmlFor="settings-nickname">Отображаемое имя</FieldLabel>
      <input
        id="settings-nickname"
        className="input settings-text-field"
        placeholder="Ваше имя"
        value={fields.nickname}
        onChange={(event) => set('nickname', event.target.value)}
      />
      <ErrorLine text={form.nicknameError} />
      <FieldLabel>Публичный ключ (ваш «номер»)</FieldLabel>
      <div className="settings-name-row">
        <span className="settings-public-key">{publicKey}</span>
        <button
          type="button"
          className="btn-icon"
          title="Копировать"
          onClick={() => void copyText(publicKey).then((done) => done && flashCopied())}
          aria-label="Копировать"
        >
          <span aria-hidden="true">{copied ? '✓' : '📋'}</span>
        </button>
      </div>
      {onOpenCard ? (
        <button type="button" className="btn-secondary settings-profile-button" onClick={onOpenCard}>
          📲 Мой QR-код / Поделиться
        </button>
      ) : null}
    </SectionCard>
  );
}
