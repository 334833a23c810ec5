import QRCode from 'qrcode';
import { useEffect, useState } from 'react';
import { serverTotpDisable, serverTotpEnable, serverTotpSetup, serverTotpStatus } from '../native/commands';
import { ErrorLine, SectionCard } from './SettingsParts';
import './settings.css';

interface Setup {
  secret: string;
  image: string;
}

const digitsOnly = (text: string) => text.replace(/\D/g, '').slice(0, 6);

// The page shows what the service holds: after enabling or disabling, the state
// is read back from server_totp_status.
async function enabledOnService(): Promise<boolean | null> {
  try {
    return (await serverTotpStatus()).enabled === true;
  } catch {
    return null;
  }
}

function CodeField({ value, onChange, onEnter }: { value: string; onChange(code: string): void; onEnter?: () => void }) {
  return (
    <input
      className="input settings-totp-code settings-totp-code-box"
      inputMode="numeric"
      placeholder="000000"
      aria-label="Код из приложения-аутентификатора"
      maxLength={6}
      autoFocus
      value={value}
      onChange={(event) => onChange(digitsOnly(event.target.value))}
      onKeyDown={(event) => {
        if (event.key === 'Enter' && value.length === 6) onEnter?.();
      }}
    />
  );
}

export function TwoFactorSection() {
  const [enabled, setEnabled] = useState(false);
  const [setup, setSetup] = useState<Setup | null>(null);
  const [disabling, setDisabling] = useState(false);
  const [code, setCode] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let gone = false;
    void enabledOnService().then((state) => {
      if (!gone && state !== null) setEnabled(state);
    });
    return () => {
      gone = true;
    };
  }, []);

  const reset = () => {
    setSetup(null);
    setDisabling(false);
    setCode('');
    setError('');
  };

  const startSetup = async () => {
    setBusy(true);
    try {
      const answer = await serverTotpSetup();
      setSetup({ secret: answer.secret, image: await QRCode.toDataURL(answer.otp_auth, { width: 200, margin: 1 }) });
    } catch (failure) {
      console.error('[settings] server_totp_setup failed:', failure);
    } finally {
      setBusy(false);
    }
  };

  // Asks the service for the change, then shows the state the service reports.
  const change = async (
    call: (code: string) => Promise<null>,
    wanted: boolean,
    refusal: (failure: unknown) => string,
    notTaken: string,
  ) => {
    setBusy(true);
    try {
      await call(code);
    } catch (failure) {
      setError(refusal(failure));
      setBusy(false);
      return;
    }
    const state = await enabledOnService();
    if (state !== null) setEnabled(state);
    if (state === wanted) reset();
    else setError(notTaken);
    setBusy(false);
  };
  const confirm = () => change(serverTotpEnable, true, () => 'Неверный код', 'Неверный код');
  const disable = () => change(serverTotpDisable, false, String, 'Двухфакторная аутентификация всё ещё включена');

  const errorLine = <ErrorLine text={error} />;
  let body;
  if (enabled) {
    body = (
      <>
        <div className="settings-totp-on">✓ Двухфакторная аутентификация включена</div>
        {disabling ? (
          <div>
            <div className="settings-totp-prompt">Код из приложения-аутентификатора</div>
            <CodeField value={code} onChange={setCode} />
            {errorLine}
            <div className="settings-totp-buttons">
              <button type="button" className="btn-secondary" onClick={reset}>
                Отмена
              </button>
              <button type="button" className="btn-primary" disabled={busy || code.length !== 6} onClick={() => void disable()}>
                {busy ? '...' : 'Отключить'}
              </button>
            </div>
          </div>
        ) : (
          <button type="button" className="btn-secondary" onClick={() => setDisabling(true)}>
            Отключить 2FA
          </button>
        )}
      </>
    );
  } else if (setup) {
    body = (
      <>
        <div className="settings-totp-step">
          1. Отсканируйте QR-код в приложении-аутентификаторе
          <br />
          2. Введите шестизначный код для подтверждения
        </div>
        <img className="settings-totp-qr" src={setup.image} alt="QR-код" />
        <div className="settings-totp-secret">{setup.secret}</div>
        <div className="settings-totp-confirm-prompt">Код подтверждения</div>
        <CodeField value={code} onChange={setCode} onEnter={() => void confirm()} />
        {errorLine}
        <div className="settings-totp-confirm-buttons">
          <button type="button" className="btn-secondary" onClick={reset}>
            Отмена
          </button>
          <button type="button" className="btn-primary" disabled={busy || code.length !== 6} onClick={() => void confirm()}>
            {busy ? '...' : 'Подтвердить'}
          </button>
        </div>
      </>
    );
  } else {
    body = (
      <>
        <div className="settings-totp-hint">Защитите аккаунт одноразовыми кодами (Google Authenticator, Яндекс Ключ и т.д.)</div>
        <button type="button" className="btn-primary" disabled={busy} onClick={() => void startSetup()}>
          {busy ? '...' : 'Настроить 2FA'}
        </button>
      </>
    );
  }
  return (
    <SectionCard title="Двухфакторная аутентификация (2FA)" name="totp">
      {body}
    </SectionCard>
  );
}
