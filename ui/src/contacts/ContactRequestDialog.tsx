import './contacts.css';
import { copyText } from '../bridge/clipboard';
import * as native from '../native/commands';
import type { ContactRequest } from '../native/records';
import { useAppStoreApi } from '../store/StoreContext';
import { useModal } from '../kit/Modal';

// One incoming request. A failed answer leaves the dialog open and the request
// pending.
export function ContactRequestDialog({ request, onClose }: { request: ContactRequest; onClose(): void }) {
  const store = useAppStoreApi();
  const accept = async () => {
    try {
      await native.acceptContactRequest(request.public_key, request.nickname);
    } catch {
      return;
    }
    await store
      .getState()
      .loadContacts()
      .catch(() => {});
    await store
      .getState()
      .loadChats()
      .catch(() => {});
    onClose();
  };
  const reject = async () => {
    try {
      await native.rejectContactRequest(request.public_key);
    } catch {
      return;
    }
    onClose();
  };
  const dialog = useModal({ onClose, label: 'Запрос на добавление' });
  return (
    <div className="dialog-backdrop request-backdrop" {...dialog.backdrop}>
      <div className="dialog-card request-card fade-in" {...dialog.card}>
        <div className="request-avatar">👤</div>
        <h2 className="dialog-title">Запрос на добавление</h2>
        <div className="request-text">
          <b>
            <bdi>{request.nickname}</bdi>
          </b>{' '}
          хочет добавить вас в контакты
        </div>
        <div className="request-key">
          <code>{request.public_key}</code>
          <button
            type="button"
            className="onboarding-link"
            title="Копировать ключ"
            onClick={() => void copyText(request.public_key)}
            aria-label="Копировать ключ"
          >
            <span aria-hidden="true">📋</span>
          </button>
        </div>
        <div className="dialog-buttons">
          <button type="button" className="btn-secondary" onClick={() => void reject()}>
            Отклонить
          </button>
          <button type="button" className="btn-primary" onClick={() => void accept()}>
            Принять
          </button>
        </div>
      </div>
    </div>
  );
}
