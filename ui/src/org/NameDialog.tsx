import { useState, type ReactNode } from 'react';
import { Modal } from '../kit/Modal';

export interface NameDialogProps {
  title: string;
  width: number;
  // Creates with the trimmed name; a rejection shows "Ошибка" and keeps the dialog.
  onCreate(name: string): Promise<void>;
  onClose(): void;
  children?: ReactNode;
}

// The frame of the new-team and new-channel dialogs: a name, what the dialog
// adds below it, and "Создать".
export function NameDialog({ title, width, onCreate, onClose, children }: NameDialogProps) {
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const trimmed = name.trim();

  const submit = async () => {
    if (!trimmed || busy) return;
    setBusy(true);
    setError('');
    try {
      await onCreate(trimmed);
    } catch {
      setError('Ошибка');
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      onClose={onClose}
      label={title}
      dim="rgba(0,0,0,0.4)"
      layer={999}
      className="org-dialog org-name-dialog"
      style={{ width }}
    >
      <div className="org-dialog-title">{title}</div>
      <input
        className="input"
        autoFocus
        placeholder="Название"
        aria-label="Название"
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') void submit();
        }}
      />
      {children}
      {error ? <div className="org-dialog-error">{error}</div> : null}
      <button type="button" className="btn-primary org-dialog-submit" disabled={busy || !trimmed} onClick={() => void submit()}>
        {busy ? '...' : 'Создать'}
      </button>
    </Modal>
  );
}
