import { useEffect, useState } from 'react';
import { signOutAndForgetDrafts } from '../chat/signOut';
import { useAppStore } from '../store/StoreContext';
import { applyHighContrast, applyScale, CONTRAST_KEY, SCALE_KEY } from '../theme/theme';
import { readLocal } from '../prefs/localPrefs';
import { useFlash } from '../onboarding/useFlash';
import { AdvancedSection } from './AdvancedSection';
import { MyContactDialog } from './MyContactDialog';
import { ProfileSection } from './ProfileSection';
import { SessionsSection } from './SessionsSection';
import { SectionCard } from './SettingsParts';
import { TwoFactorSection } from './TwoFactorSection';
import { useSettingsForm } from './useSettingsForm';

function useAppVersion(): string {
  const [version, setVersion] = useState('...');
  useEffect(() => {
    let gone = false;
    import('../bridge/appInfo')
      .then(({ appVersion }) => appVersion())
      .then((value) => !gone && setVersion(value))
      .catch(() => !gone && setVersion('?'));
    return () => {
      gone = true;
    };
  }, []);
  return version;
}

function SignOut() {
  const [asking, setAsking] = useState(false);
  const setPage = useAppStore((state) => state.setPage);
  const setIdentity = useAppStore((state) => state.setIdentity);
  const leave = async () => {
    try {
      await signOutAndForgetDrafts();
    } catch (error) {
      console.error('sign_out error:', error);
      return;
    }
    setIdentity(null);
    setPage('onboarding');
  };
  return asking ? (
    <div
      className="settings-sign-out-confirm"
      style={{ border: '1px solid var(--busy)', background: 'rgba(255,0,0,0.06)', borderRadius: 8, padding: 12 }}
    >
      <div>Выйти из аккаунта? Ваши данные останутся на устройстве.</div>
      <div style={{ display: 'flex', gap: 8, marginTop: 8 }}>
        <button type="button" className="btn-secondary" onClick={() => setAsking(false)}>
          Отмена
        </button>
        <button type="button" className="btn-primary" style={{ background: 'var(--busy)' }} onClick={() => void leave()}>
          Выйти
        </button>
      </div>
    </div>
  ) : (
    <button
      type="button"
      className="settings-sign-out"
      onClick={() => setAsking(true)}
      style={{
        width: '100%',
        color: 'var(--busy)',
        background: 'rgba(255,0,0,0.06)',
        border: 'none',
        borderRadius: 8,
        padding: 10,
      }}
    >
      🚪 Выйти из аккаунта
    </button>
  );
}

// The user's settings, saved in one piece, with the account's keys, second
// factor, sessions and the sign-out.
export function SettingsPage() {
  const form = useSettingsForm();
  const identity = useAppStore((state) => state.identity);
  const myAvatar = useAppStore((state) => state.myAvatar);
  const setPage = useAppStore((state) => state.setPage);
  const version = useAppVersion();
  const [saved, flashSaved] = useFlash();
  const [advancedOpen, setAdvancedOpen] = useState(false);
  const [cardOpen, setCardOpen] = useState(false);

  useEffect(() => {
    applyScale(readLocal(SCALE_KEY));
    applyHighContrast(readLocal(CONTRAST_KEY) === 'true');
  }, []);

  const save = async () => {
    if (await form.save()) flashSaved();
  };
  const saveButton = (
    <button
      type="button"
      className="btn-primary settings-save"
      onClick={() => void save()}
      style={{ width: '100%', marginBottom: 24 }}
    >
      {saved ? '✓ Сохранено' : 'Сохранить'}
    </button>
  );
  const publicKey = identity?.public_key ?? '';

  return (
    <div className="settings-page" style={{ display: 'flex', flexDirection: 'column', height: '100%' }}>
      <div
        style={{
          display: 'flex',
          alignItems: 'center',
          gap: 12,
          padding: '12px 16px',
          background: 'var(--bg-secondary)',
          borderBottom: '1px solid var(--border)',
        }}
      >
        <button type="button" className="btn-icon" title="Назад" onClick={() => setPage('main')}>
          ←
        </button>
        <span style={{ fontSize: 16 }}>Настройки</span>
      </div>
      <div style={{ flex: 1, overflowY: 'auto', padding: '16px 24px' }}>
        <ProfileSection form={form} publicKey={publicKey} onOpenCard={identity ? () => setCardOpen(true) : undefined} />
        {saveButton}
        <button
          type="button"
          className="btn-secondary settings-advanced-toggle"
          onClick={() => setAdvancedOpen(!advancedOpen)}
          style={{ width: '100%', marginBottom: 24 }}
        >
          ⚙ Расширенные настройки {advancedOpen ? '▲' : '▼'}
        </button>
        {advancedOpen ? (
          <SectionCard name="advanced">
            <AdvancedSection form={form} />
            <div style={{ marginTop: 16 }}>{saveButton}</div>
          </SectionCard>
        ) : null}
        <TwoFactorSection />
        <SessionsSection />
        <SectionCard title="О приложении" name="about">
          <div>
            <b>ЛУМОРА</b> v{version}
          </div>
          <div style={{ fontSize: 11, color: 'var(--text-muted)' }}>ЗАЩИЩЕННЫЙ МЕССЕНДЖЕР // АНОНИМНОСТЬ И БЕЗОПАСНОСТЬ</div>
        </SectionCard>
        <SignOut />
      </div>
      {cardOpen && identity ? (
        <MyContactDialog
          nickname={form.fields.nickname || identity.nickname}
          publicKey={publicKey}
          avatar={myAvatar}
          shortId={shortIdOrEmpty(form.fields.custom_id, form.shortIdError)}
          onClose={() => setCardOpen(false)}
        />
      ) : null}
    </div>
  );
}

// A short id that fails its check is no id to hand out.
function shortIdOrEmpty(shortId: string, error: string | null): string {
  return error ? '' : shortId;
}
