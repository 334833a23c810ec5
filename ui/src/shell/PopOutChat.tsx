import type { ComponentType } from 'react';
import { useAppStore } from '../store/StoreContext';

export function PopOutChat({ chatView: ChatView }: { chatView?: ComponentType }) {
  const activeChat = useAppStore((state) => state.activeChat);
  if (activeChat) {
    return (
      <div style={{ flex: 1, width: '100%', height: '100%', background: 'var(--bg-primary)', overflow: 'hidden' }}>
        {ChatView ? <ChatView /> : null}
      </div>
    );
  }
  return (
    <div
      style={{
        flex: 1,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        fontFamily: 'var(--font-mono)',
        color: 'var(--text-muted)',
      }}
    >
      Загрузка чата…
    </div>
  );
}
