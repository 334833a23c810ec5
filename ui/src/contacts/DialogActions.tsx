// The foot of a form dialog: its error line while there is one, then "Отмена"
// and the confirming button, which reads `busyLabel` and is disabled while busy.
export interface DialogActionsProps {
  error: string;
  busy: boolean;
  label: string;
  busyLabel: string;
  onCancel(): void;
  onConfirm(): void;
}

export function DialogActions({ error, busy, label, busyLabel, onCancel, onConfirm }: DialogActionsProps) {
  return (
    <>
      {error ? (
        <div className="dialog-error" role="alert">
          {error}
        </div>
      ) : null}
      <div className="dialog-buttons">
        <button type="button" className="btn-secondary" onClick={onCancel}>
          Отмена
        </button>
        <button type="button" className="btn-primary" disabled={busy} onClick={onConfirm}>
          {busy ? busyLabel : label}
        </button>
      </div>
    </>
  );
}
