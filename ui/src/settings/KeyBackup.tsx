import QRCode from 'qrcode';
import { useEffect, useState } from 'react';
import { copySecret, exportKeys } from '../native/commands';
import { useFlash } from '../onboarding/useFlash';
import { FieldLabel } from './SettingsParts';
import './settings.css';

const MASK = '•'.repeat(44);

// The private key for a second device. It is fetched only for a copy or the QR
// code, never written into the page as text, and its QR image is dropped when
// hidden or when this part of the page goes.
export function KeyBackup() {
  const [qr, setQr] = useState<string | null>(null);
  const [copied, flashCopied] = useFlash();
  useEffect(() => () => setQr(null), []);

  const copy = async () => {
    try {
      await copySecret(await exportKeys());
      flashCopied();
    } catch (error) {
      console.error('[settings] copying the private key failed:', error);
    }
  };

  const toggleQr = async () => {
    if (qr) {
      setQr(null);
      return;
    }
    try {
      setQr(await QRCode.toDataURL(await exportKeys(), { width: 220, margin: 2, errorCorrectionLevel: 'M' }));
    } catch (error) {
      console.error('[settings] the key QR code failed:', error);
    }
  };

  return (
    <div className="settings-key-backup">
      <FieldLabel>Резервная копия ключа / Multi-device</FieldLabel>
      <div className="settings-key-row">
        <span className="settings-private-key" aria-hidden="true">
          {MASK}
        </span>
        <button
          type="button"
          className="btn-icon"
          title="Копировать приватный ключ"
          onClick={() => void copy()}
          aria-label="Копировать приватный ключ"
        >
          <span aria-hidden="true">{copied ? '✓' : '📋'}</span>
        </button>
      </div>
      <div className="settings-key-warning">
        ⚠️ Никому не передавайте приватный ключ! QR-код содержит ваши ключи целиком — сканируйте только со второго устройства,
        которому доверяете.
      </div>
      <button type="button" className="btn-secondary" onClick={() => void toggleQr()}>
        {qr ? '✕ Скрыть QR' : '🔲 Показать QR для переноса'}
      </button>
      {qr ? (
        <div className="settings-key-qr-box">
          <img className="settings-key-qr" src={qr} alt="QR-код" />
          <div className="settings-key-qr-hint">
            Отсканируйте или отобразите этот QR на втором устройстве и
            <br />
            вставьте в «Восстановить из ключей» при первом запуске
          </div>
        </div>
      ) : null}
    </div>
  );
}
