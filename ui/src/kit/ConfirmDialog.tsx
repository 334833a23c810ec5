import { Modal } from './Modal';
import './kit.css';

export interface Confirmation {
  text: string;
  action(): void;
}

// `layer` lifts it over a dialog that stands above the default layer.
export function ConfirmDialog({ confirmation, onClose, layer }: { confirmation: Confirmation; onClose(): void; layer?: number }) {
  return (
    <Modal
      onClose={onClose}
      label={confirmation.text}
      layer={layer}
      backdropClassName="confirm-backdrop"
      className="confirm-card"
    >
      <div className="confirm-dialog-text">{confirmation.text}</div>
      <div className="confirm-dialog-buttons">
        <button type="button" onClick={onClose}>
          Отмена
        </button>
        <button
          type="button"
          className="confirm-yes"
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
