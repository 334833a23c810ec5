// The file and picture messages still waiting in the delivery queue, each of
// which can be cancelled. The window shows the queue as it was when it opened
// or after the last cancel; it does not poll.
import { Modal } from '../kit/Modal';
import { useCallback, useEffect, useState } from 'react';
import { cancelOutbox, getOutbox } from '../native/commands';
import type { OutboxItem } from '../native/records';
import { useAppStore } from '../store/StoreContext';
import { isFileTransfer, OUTBOX_LIMIT, recipientName, transferTitle } from './transferRows';
import './transfers.css';

export function FileTransferWindow({ onClose }: { onClose(): void }) {
  const [rows, setRows] = useState<OutboxItem[]>([]);
  const [loading, setLoading] = useState(false);
  const contacts = useAppStore((state) => state.contacts);
  const blockedContacts = useAppStore((state) => state.blockedContacts);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const queued = await getOutbox('queued', OUTBOX_LIMIT);
      setRows(queued.filter(isFileTransfer));
    } catch {
      setRows([]);
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => void load(), [load]);

  const cancel = async (row: OutboxItem) => {
    try {
      await cancelOutbox(row.msg_id);
    } catch {
      return; // the row stays as it is
    }
    await load();
  };

  return (
    <Modal
      onClose={onClose}
      label="Окно передачи файлов"
      backdropClassName="file-transfer-backdrop"
      className="file-transfer-window fade-in"
      dim="rgba(0,0,0,0.55)"
      layer={8000}
    >
      <div className="transfer-head">
        <b>Окно передачи файлов</b>
        <button type="button" className="chat-icon-button" title="Закрыть" onClick={onClose} aria-label="Закрыть">
          <span aria-hidden="true">✕</span>
        </button>
      </div>
      <div className="transfer-hint">Файлы отправляются напрямую (LAN/P2P) или через очередь офлайн‑доставки.</div>
      {loading ? (
        <div className="transfer-notice">Загрузка…</div>
      ) : rows.length === 0 ? (
        <div className="transfer-notice">Нет активных передач.</div>
      ) : (
        <div className="transfer-list">
          {rows.map((row) => (
            <div key={row.id} className="transfer-row">
              <div className="transfer-text">
                <div className="transfer-name truncate">
                  {transferTitle(row)}
                  {row.file_name ? (
                    <>
                      {' '}
                      <bdi>{row.file_name}</bdi>
                    </>
                  ) : null}
                </div>
                <div className="transfer-detail truncate">
                  Кому: <bdi>{recipientName(row, [...contacts, ...blockedContacts])}</bdi> · попыток: {row.attempts}
                </div>
              </div>
              <button
                type="button"
                className="secondary transfer-action"

                onClick={() => void cancel(row)}
              >
                Cancel
              </button>
            </div>
          ))}
        </div>
      )}
    </Modal>
  );
}
