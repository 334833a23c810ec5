import { useEffect, useState } from 'react';
import { useAppStore } from '../store/StoreContext';
import type { Toast, ToastType } from '../store/types';

export const TOAST_LIFETIME_MS = 5000;

const ICONS: Record<ToastType, string> = { message: '💬', request: '👤', error: '⚠️', success: '✓' };

const toastColour = (type: ToastType) => (type === 'error' ? 'var(--busy)' : 'var(--accent)');

interface ToastItemProps {
  toast: Toast;
  onOpen(toast: Toast): void;
  onClose(id: number): void;
}

function ToastItem({ toast, onOpen, onClose }: ToastItemProps) {
  const [shrinking, setShrinking] = useState(false);

  useEffect(() => {
    const timer = setTimeout(() => onClose(toast.id), TOAST_LIFETIME_MS);
    // The bar starts full; it shrinks from the second frame on, so the full
    // width is drawn once without a transition.
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => setShrinking(true));
    });
    return () => {
      clearTimeout(timer);
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [toast.id, onClose]);

  const colour = toastColour(toast.type);
  return (
    <div
      className="toast fade-in"
      role="status"
      data-toast-type={toast.type}
      onClick={() => onOpen(toast)}
      style={{
        position: 'relative',
        display: 'flex',
        alignItems: 'flex-start',
        gap: 10,
        minWidth: 240,
        maxWidth: 340,
        padding: '10px 14px',
        borderRadius: 12,
        background: 'var(--bg-primary)',
        border: '1px solid var(--border)',
        borderLeft: `3px solid ${colour}`,
        boxShadow: '0 4px 20px var(--shadow)',
        cursor: 'pointer',
        pointerEvents: 'auto',
        overflow: 'hidden',
      }}
    >
      <span style={{ fontSize: 18, lineHeight: 1 }}>{ICONS[toast.type]}</span>
      <div style={{ flex: 1, minWidth: 0 }}>
        <div className="truncate" style={{ fontSize: 13, fontWeight: 600, color: 'var(--text-primary)' }}>
          {toast.title}
        </div>
        {toast.body ? (
          <div
            style={{
              fontSize: 12,
              color: 'var(--text-secondary)',
              display: '-webkit-box',
              WebkitLineClamp: 2,
              WebkitBoxOrient: 'vertical',
              overflow: 'hidden',
            }}
          >
            {toast.body}
          </div>
        ) : null}
      </div>
      <button
        type="button"
        aria-label="Закрыть"
        onClick={(event) => {
          event.stopPropagation();
          onClose(toast.id);
        }}
        style={{ background: 'transparent', fontSize: 18, lineHeight: 1, color: 'var(--text-muted)' }}
      >
        ×
      </button>
      <div style={{ position: 'absolute', left: 0, right: 0, bottom: 0, height: 2, background: 'var(--border)' }}>
        <div
          data-testid="toast-progress"
          style={{
            height: '100%',
            background: colour,
            width: shrinking ? '0%' : '100%',
            transition: shrinking ? `width ${TOAST_LIFETIME_MS}ms linear` : 'none',
          }}
        />
      </div>
    </div>
  );
}

export interface ToastStackProps {
  // Opens the toast's chat; the stack removes the toast itself.
  onOpenChat(chatId: number): void;
}

export function ToastStack({ onOpenChat }: ToastStackProps) {
  const toasts = useAppStore((state) => state.toasts);
  const removeToast = useAppStore((state) => state.removeToast);
  if (toasts.length === 0) return null;

  const open = (toast: Toast) => {
    if (toast.chatId !== undefined) onOpenChat(toast.chatId);
    removeToast(toast.id);
  };

  return (
    <div
      className="toast-stack"
      style={{
        position: 'fixed',
        // Below the title bar (32 px), whose window buttons stay in reach.
        top: 44,
        right: 12,
        zIndex: 9999,
        display: 'flex',
        flexDirection: 'column',
        gap: 8,
        pointerEvents: 'none',
      }}
    >
      {toasts.map((toast) => (
        <ToastItem key={toast.id} toast={toast} onOpen={open} onClose={removeToast} />
      ))}
    </div>
  );
}
