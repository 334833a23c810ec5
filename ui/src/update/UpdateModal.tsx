import type { CSSProperties } from 'react';
import { useModal } from '../kit/Modal';
import { DOWNLOAD_PAGE, type UpdateFlow } from './useUpdateFlow';

const overlay: CSSProperties = {
  position: 'fixed',
  inset: 0,
  background: 'rgba(0,0,0,0.55)',
  zIndex: 10000,
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
};

const card: CSSProperties = {
  background: 'var(--bg-primary)',
  border: '1px solid var(--border)',
  borderRadius: 10,
  padding: '24px 28px',
  maxWidth: 380,
  textAlign: 'center',
  boxShadow: '0 8px 32px rgba(0,0,0,0.3)',
};

const buttonBase: CSSProperties = { borderRadius: 6, padding: '8px 20px', cursor: 'pointer' };

type ModalProps = Pick<UpdateFlow, 'downloading' | 'progress' | 'install' | 'later'> & {
  version: string;
  notes: string;
  // A build that trusts no update key says so instead of offering to install.
  installable: boolean;
};

export function UpdateModal({ version, notes, installable, downloading, progress, install, later }: ModalProps) {
  const known = progress !== null;
  // Esc is "Позже", which a running download does not allow.
  const dialog = useModal({ onClose: () => downloading || later(), label: 'Доступно обновление', backdropCloses: false });
  return (
    <div style={overlay} {...dialog.backdrop}>
      <div className="update-modal" style={card} {...dialog.card}>
        <div style={{ fontSize: 32 }}>🐻</div>
        <div style={{ fontSize: 16, fontWeight: 'bold' }}>Доступно обновление</div>
        <div style={{ color: 'var(--text-secondary)' }}>Версия {version}</div>
        <div className="update-notes" style={{ fontSize: 13, color: 'var(--text-secondary)' }}>
          {notes || 'Новая версия готова к установке.'}
        </div>
        {installable ? null : (
          <div className="update-not-installable" style={{ fontSize: 13, color: 'var(--text-muted)' }}>
            Эта сборка не устанавливает обновления. Новую версию можно скачать с {DOWNLOAD_PAGE}
          </div>
        )}
        {downloading ? (
          <div>
            <div className="update-progress-text" style={{ fontSize: 13, color: 'var(--text-muted)' }}>
              {known ? `Загрузка… ${progress}%` : 'Загрузка…'}
            </div>
            <div style={{ height: 6, borderRadius: 4, background: 'var(--border)', overflow: 'hidden' }}>
              <div
                className="update-progress-fill"
                style={{
                  height: '100%',
                  background: 'var(--accent)',
                  width: known ? `${progress}%` : '100%',
                  transition: 'width 0.3s',
                  animation: known ? undefined : 'progress-indeterminate 1.4s infinite',
                }}
              />
            </div>
          </div>
        ) : null}
        <div style={{ display: 'flex', justifyContent: 'center', gap: 10, marginTop: 16 }}>
          <button
            type="button"
            disabled={downloading}
            onClick={later}
            style={{ ...buttonBase, background: 'transparent', color: 'var(--text-primary)', border: '1px solid var(--border)' }}
          >
            Позже
          </button>
          {installable ? (
            <button
              type="button"
              disabled={downloading}
              onClick={() => void install()}
              style={{
                ...buttonBase,
                background: 'var(--accent)',
                color: 'white',
                fontWeight: 'bold',
                border: 'none',
                opacity: downloading ? 0.6 : 1,
              }}
            >
              {downloading ? 'Загрузка…' : 'Установить'}
            </button>
          ) : null}
        </div>
      </div>
    </div>
  );
}
