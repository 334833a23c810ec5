import QRCode from 'qrcode';
import { useEffect, useState } from 'react';
import { exportKeys } from '../native/commands';
import { useFlash } from '../onboarding/useFlash';
import { FieldLabel } from './SettingsParts';
import { copySecret } from './secretClipboard';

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
      if (await copySecret(await exportKeys())) flashCopied();
    } catch (error) {
      console.error('[settings] export_keys failed:', error);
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
      <div style={{ display: 'flex', gap: 8, alignItems: 'center' }}>
        <span
          className="settings-private-key"
          aria-hidden="true"
          style={{ filter: 'blur(4px)', userSelect: 'none', fontFamily: 'monospace', fontSize: 12, overflow: 'hidden' }}
        >
          {MASK}
        </span>
        <button type="button" className="btn-icon" title="Копировать приватный ключ" onClick={() => void copy()}>
          {copied ? '✓' : '📋'}
        </button>
      </div>
      <div style={{ fontSize: 12, color: 'var(--busy)', margin: '8px 0' }}>
        ⚠️ Никому не передавайте приватный ключ! QR-код содержит ваши ключи целиком — сканируйте только со второго устройства,
        которому доверяете.
      </div>
      <button type="button" className="btn-secondary" onClick={() => void toggleQr()}>
        {qr ? '✕ Скрыть QR' : '🔲 Показать QR для переноса'}
      </button>
      {qr ? (
        <div style={{ textAlign: 'center', marginTop: 8 }}>
          <img className="settings-key-qr" src={qr} alt="QR-код" style={{ width: 220, height: 220, background: '#ffffff' }} />
          <div style={{ fontSize: 12, color: 'var(--text-secondary)' }}>
            Отсканируйте или отобразите этот QR на втором устройстве и
            <br />
            вставьте в «Восстановить из ключей» при первом запуске
          </div>
        </div>
      ) : null}
    </div>
  );
}
