import { useEffect, useState } from 'react';
import { signOutAndForgetDrafts } from '../chat/signOut';
import { useWindowEvent } from '../kit/useWindowEvent';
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
import './settings.css';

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
    <div className="settings-sign-out-confirm">
      <div>Выйти из аккаунта? Ваши данные останутся на устройстве.</div>
      <div className="settings-sign-out-buttons">
        <button type="button" className="btn-secondary" onClick={() => setAsking(false)}>
          Отмена
        </button>
        <button type="button" className="btn-primary settings-sign-out-yes" onClick={() => void leave()}>
          Выйти
        </button>
      </div>
    </div>
  ) : (
    <button type="button" className="settings-sign-out" onClick={() => setAsking(true)}>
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

  // Esc (raised by the shell) closes the card when it is open and leaves the page otherwise.
  useWindowEvent('lumora:escape', () => (cardOpen ? setCardOpen(false) : setPage('main')));

  useEffect(() => {
    applyScale(readLocal(SCALE_KEY));
    applyHighContrast(readLocal(CONTRAST_KEY) === 'true');
  }, []);

  const save = async () => {
    if (await form.save()) flashSaved();
  };
  const saveButton = (
    <button type="button" className="btn-primary settings-save" onClick={() => void save()}>
      {saved ? '✓ Сохранено' : 'Сохранить'}
    </button>
  );
  const publicKey = identity?.public_key ?? '';

  return (
    <div className="settings-page">
      <div className="settings-head">
        <button type="button" className="btn-icon" title="Назад" onClick={() => setPage('main')} aria-label="Назад">
          <span aria-hidden="true">←</span>
        </button>
        <span className="settings-head-title">Настройки</span>
      </div>
      <div className="settings-body">
        <ProfileSection form={form} publicKey={publicKey} onOpenCard={identity ? () => setCardOpen(true) : undefined} />
        {saveButton}
        <button type="button" className="btn-secondary settings-advanced-toggle" onClick={() => setAdvancedOpen(!advancedOpen)}>
          ⚙ Расширенные настройки {advancedOpen ? '▲' : '▼'}
        </button>
        {advancedOpen ? (
          <SectionCard name="advanced">
            <AdvancedSection form={form} />
            <div className="settings-advanced-save">{saveButton}</div>
          </SectionCard>
        ) : null}
        <TwoFactorSection />
        <SessionsSection />
        <SectionCard title="О приложении" name="about">
          <div>
            <b>ЛУМОРА</b> v{version}
          </div>
          <div className="settings-motto">ЗАЩИЩЕННЫЙ МЕССЕНДЖЕР // АНОНИМНОСТЬ И БЕЗОПАСНОСТЬ</div>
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
