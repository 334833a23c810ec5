import { useState } from 'react';
import { Modal } from '../kit/Modal';
import { useAppStore } from '../store/StoreContext';
import './org.css';

type Tab = 'create' | 'join';

const TABS: ReadonlyArray<{ tab: Tab; label: string; placeholder: string; failure: string }> = [
  { tab: 'create', label: 'Создать', placeholder: 'Название организации', failure: 'Ошибка создания организации' },
  { tab: 'join', label: 'Вступить', placeholder: 'Токен приглашения', failure: 'Неверная ссылка-приглашение' },
];

// Creates an organisation or joins one by an invitation token; the new one
// becomes the active organisation and is opened (`onOpened` shows the section).
export function OrgDialog({ onClose, onOpened }: { onClose(): void; onOpened(): void }) {
  const createOrg = useAppStore((state) => state.createOrg);
  const joinOrg = useAppStore((state) => state.joinOrg);
  const setActiveOrg = useAppStore((state) => state.setActiveOrg);
  const [tab, setTab] = useState<Tab>('create');
  const [inputs, setInputs] = useState<Record<Tab, string>>({ create: '', join: '' });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const current = TABS.find((entry) => entry.tab === tab) ?? TABS[0];
  const value = inputs[tab].trim();

  const submit = async () => {
    if (!value || busy) return;
    setBusy(true);
    setError('');
    try {
      const org = tab === 'create' ? await createOrg(value, '') : await joinOrg(value);
      setActiveOrg(org);
      onOpened();
      onClose();
    } catch {
      setError(current.failure);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal onClose={onClose} label="Организация" dim="rgba(0,0,0,0.4)" layer={999} className="org-dialog org-settings-dialog">
      <div className="org-dialog-title">Организация</div>
      <div className="org-dialog-tabs">
        {TABS.map((entry) => (
          <button
            key={entry.tab}
            type="button"
            className={entry.tab === tab ? 'current' : undefined}
            aria-pressed={entry.tab === tab}
            onClick={() => setTab(entry.tab)}
          >
            {entry.label}
          </button>
        ))}
      </div>
      <input
        key={tab}
        className="input"
        autoFocus
        placeholder={current.placeholder}
        aria-label={current.placeholder}
        value={inputs[tab]}
        onChange={(event) => setInputs({ ...inputs, [tab]: event.target.value })}
        onKeyDown={(event) => {
          if (event.key === 'Enter') void submit();
        }}
      />
      {error ? <div className="org-dialog-error">{error}</div> : null}
      <button type="button" className="btn-primary org-dialog-submit" disabled={busy || !value} onClick={() => void submit()}>
        {busy ? '...' : current.label}
      </button>
    </Modal>
  );
}
