import { useEffect, useState, type CSSProperties, type FocusEvent } from 'react';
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

// A toast lives its lifetime from the moment nothing holds it: while the pointer
// is over it or the focus is in it, it stays, and its bar shows full.
function ToastItem({ toast, onOpen, onClose }: ToastItemProps) {
  const [shrinking, setShrinking] = useState(false);
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const held = hovered || focused;
  const hold = (setter: (value: boolean) => void, value: boolean) => {
    setter(value);
    if (value) setShrinking(false);
  };

  useEffect(() => {
    if (held) return;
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
  }, [toast.id, onClose, held]);

  const colour = toastColour(toast.type);
  return (
    <div
      className="toast fade-in"
      role="status"
      data-toast-type={toast.type}
      onClick={() => onOpen(toast)}
      onMouseEnter={() => hold(setHovered, true)}
      onMouseLeave={() => hold(setHovered, false)}
      onFocus={() => hold(setFocused, true)}
      onBlur={(event: FocusEvent<HTMLDivElement>) =>
        event.currentTarget.contains(event.relatedTarget as Node | null) || hold(setFocused, false)
      }
      style={{ '--toast-colour': colour } as CSSProperties}
    >
      <span className="toast-icon" aria-hidden="true">
        {ICONS[toast.type]}
      </span>
      {/* The toast's own click opens the chat; the button is its keyboard path and reaches that click. */}
      {toast.chatId !== undefined ? (
        <button type="button" className="toast-text toast-open" aria-label={`Открыть чат: ${toast.title}`}>
          <span className="truncate toast-title">{toast.title}</span>
          {toast.body ? <span className="toast-body">{toast.body}</span> : null}
        </button>
      ) : (
        <span className="toast-text">
          <span className="truncate toast-title">{toast.title}</span>
          {toast.body ? <span className="toast-body">{toast.body}</span> : null}
        </span>
      )}
      <button
        type="button"
        aria-label="Закрыть"
        onClick={(event) => {
          event.stopPropagation();
          onClose(toast.id);
        }}
        className="toast-close"
      >
        <span aria-hidden="true">×</span>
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
