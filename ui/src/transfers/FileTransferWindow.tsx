// The file and picture messages still waiting in the delivery queue, each of
// which can be cancelled. The window shows the queue as it was when it opened
// or after the last cancel; it does not poll.
import { Modal } from '../kit/Modal';
import { useCallback, useEffect, useState } from 'react';
import { cancelOutbox, getOutbox } from '../native/commands';
import type { OutboxItem } from '../native/records';
import { isFileTransfer, OUTBOX_LIMIT, transferLine, transferTitle } from './transferRows';

const notice = { textAlign: 'center', fontSize: 13, color: 'var(--text-muted)', padding: 24 } as const;

export function FileTransferWindow({ onClose }: { onClose(): void }) {
  const [rows, setRows] = useState<OutboxItem[]>([]);
  const [loading, setLoading] = useState(false);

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
      backdropClassName="file-transfer-backdrop"
      className="file-transfer-window fade-in"
      dim="rgba(0,0,0,0.55)"
      layer={8000}
      style={{
        width: 520,
        maxWidth: '90vw',
        maxHeight: '80vh',
        borderRadius: 16,
        overflow: 'hidden',
        display: 'flex',
        flexDirection: 'column',
        background: 'var(--bg-primary)',
        border: '1px solid var(--border)',
      }}
    >
      <div
        style={{
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'space-between',
          padding: '12px 16px',
          background: 'var(--bg-secondary)',
          borderBottom: '1px solid var(--border)',
        }}
      >
        <b>Окно передачи файлов</b>
        <button type="button" className="chat-icon-button" title="Закрыть" onClick={onClose}>
          ✕
        </button>
      </div>
      <div style={{ fontSize: 12, color: 'var(--text-muted)', padding: '10px 16px', borderBottom: '1px solid var(--border)' }}>
        Файлы отправляются напрямую (LAN/P2P) или через очередь офлайн‑доставки.
      </div>
      {loading ? (
        <div style={notice}>Загрузка…</div>
      ) : rows.length === 0 ? (
        <div style={notice}>Нет активных передач.</div>
      ) : (
        <div
          className="transfer-list"
          style={{ overflowY: 'auto', padding: 12, display: 'flex', flexDirection: 'column', gap: 8 }}
        >
          {rows.map((row) => (
            <div
              key={row.id}
              className="transfer-row"
              style={{
                display: 'flex',
                alignItems: 'center',
                gap: 10,
                border: '1px solid var(--border)',
                borderRadius: 12,
                background: 'var(--bg-secondary)',
                padding: '10px 12px',
              }}
            >
              <div style={{ flex: 1, minWidth: 0 }}>
                <div style={{ fontSize: 13, fontWeight: 600, whiteSpace: 'nowrap', overflow: 'hidden' }}>
                  {transferTitle(row)}
                </div>
                <div style={{ fontSize: 11, color: 'var(--text-muted)', whiteSpace: 'nowrap', overflow: 'hidden' }}>
                  {transferLine(row)}
                </div>
              </div>
              <button
                type="button"
                className="secondary"
                style={{ fontSize: 12, padding: '6px 10px' }}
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
