import { useEffect, useState, type CSSProperties } from 'react';
import { useAppStore } from '../store/StoreContext';
import type { Toast, ToastType } from '../store/types';
import './notify.css';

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
      style={{ '--toast-colour': colour } as CSSProperties}
    >
      <span className="toast-icon">{ICONS[toast.type]}</span>
      <div className="toast-text">
        <div className="truncate toast-title">{toast.title}</div>
        {toast.body ? <div className="toast-body">{toast.body}</div> : null}
      </div>
      <button
        type="button"
        aria-label="Закрыть"
        onClick={(event) => {
          event.stopPropagation();
          onClose(toast.id);
        }}
        className="toast-close"
      >
        ×
      </button>
      <div className="toast-timer-track">
        <div
          data-testid="toast-progress"
          className="toast-timer"
          style={{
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
    <div className="toast-stack">
      {toasts.map((toast) => (
        <ToastItem key={toast.id} toast={toast} onOpen={open} onClose={removeToast} />
      ))}
    </div>
  );
}
