import { useState } from 'react';
import { copyText } from '../bridge/clipboard';
import { copySecret } from '../native/commands';
import { saveShortId, shortIdError } from './shortId';
import { PrimaryButton, Step, StepHeading } from './StepParts';
import { transferQrImage } from './transferQr';
import { useFlash } from './useFlash';

interface KeysStepProps {
  publicKey: string;
  privateKey: string;
  onDone(): void;
}

export function KeysStep({ publicKey, privateKey, onDone }: KeysStepProps) {
  const [publicCopied, flashPublicCopied] = useFlash();
  const [privateCopied, flashPrivateCopied] = useFlash();
  const [shortIdSaved, flashShortIdSaved] = useFlash();
  const [shortId, setShortId] = useState('');
  const [shortIdProblem, setShortIdProblem] = useState('');
  const [qrImage, setQrImage] = useState<string | null>(null);

  const copyPublic = async () => {
    if (await copyText(publicKey)) flashPublicCopied();
  };
  const copyPrivate = async () => {
    if (!privateKey) return;
    try {
      await copySecret(privateKey);
      flashPrivateCopied();
    } catch (error) {
      console.error('[onboarding] copying the private key failed:', error);
    }
  };
  const toggleQr = async () => {
    if (qrImage) return setQrImage(null);
    if (!privateKey) return;
    try {
      setQrImage(await transferQrImage(privateKey));
    } catch (error) {
      console.error('[onboarding] transfer QR code failed:', error);
    }
  };
  const saveId = async () => {
    const problem = shortIdError(shortId);
    if (problem) return setShortIdProblem(problem);
    setShortIdProblem('');
    try {
      await saveShortId(shortId);
      flashShortIdSaved();
    } catch (reason) {
      setShortIdProblem(String(reason));
    }
  };

  return (
    <Step>
      <StepHeading
        title="Ваши ключи сгенерированы!"
        explain="Это ваш публичный ключ — поделитесь им, чтобы другие могли добавить вас в контакты"
      />
      <div className="onboarding-key-box">
        <code data-testid="own-public-key">{publicKey}</code>
        <button type="button" className="onboarding-link" title="Копировать" onClick={copyPublic} aria-label="Копировать">
          <span aria-hidden="true">{publicCopied ? '✓' : '📋'}</span>
        </button>
      </div>
      <label className="onboarding-label" htmlFor="onboarding-short-id">
        Короткий ID <span>(опционально, 3-10 символов)</span>
      </label>
      <div className="onboarding-short-id">
        <span>@</span>
        <input
          id="onboarding-short-id"
          value={shortId}
          maxLength={10}
          placeholder="polarbear"
          onChange={(event) => setShortId(event.target.value)}
        />
        <button type="button" className="btn-secondary" onClick={saveId}>
          {shortIdSaved ? '✓' : 'Сохранить'}
        </button>
      </div>
      {shortIdProblem ? <div className="onboarding-field-error">{shortIdProblem}</div> : null}
      <div className="onboarding-warning">⚠️ Сохраните резервную копию приватного ключа в безопасном месте!</div>
      <button type="button" className="btn-secondary step-button" onClick={copyPrivate}>
        {privateCopied ? '✓ Скопировано в буфер' : '📥 Скопировать приватный ключ'}
      </button>
      <button type="button" className="btn-secondary step-button" onClick={toggleQr}>
        {qrImage ? '✕ Скрыть QR' : '🔲 QR для переноса на второе устройство'}
      </button>
      {qrImage ? (
        <div className="onboarding-qr">
          <img src={qrImage} alt="QR" />
        </div>
      ) : null}
      <PrimaryButton busy={false} label="Готово ✓" busyLabel="Готово ✓" onClick={onDone} />
    </Step>
  );
}
