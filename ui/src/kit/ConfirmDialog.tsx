import { Modal } from './Modal';

export interface Confirmation {
  text: string;
  action(): void;
}

// `layer` lifts it over a dialog that stands above the default layer.
export function ConfirmDialog({ confirmation, onClose, layer }: { confirmation: Confirmation; onClose(): void; layer?: number }) {
  return (
    <Modal
      onClose={onClose}
      layer={layer}
      backdropClassName="confirm-backdrop"
      style={{
        minWidth: 280,
        maxWidth: 360,
        background: 'var(--bg-secondary)',
        border: '1px solid var(--border)',
        padding: 16,
        color: 'var(--text-primary)',
      }}
    >
      <div style={{ marginBottom: 14 }}>{confirmation.text}</div>
      <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 8 }}>
        <button type="button" onClick={onClose}>
          Отмена
        </button>
        <button
          type="button"
          style={{ background: 'var(--busy)', color: '#fff', border: 'none', padding: '4px 12px' }}
          onClick={() => {
            onClose();
            confirmation.action();
          }}
        >
          Подтвердить
        </button>
      </div>
    </Modal>
  );
}
