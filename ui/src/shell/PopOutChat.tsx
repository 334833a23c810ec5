import type { ComponentType } from 'react';
import { useAppStore } from '../store/StoreContext';
import './shell.css';

export function PopOutChat({ chatView: ChatView }: { chatView?: ComponentType }) {
  const activeChat = useAppStore((state) => state.activeChat);
  if (activeChat) {
    return <div className="pop-out-chat">{ChatView ? <ChatView /> : null}</div>;
  }
  return <div className="pop-out-waiting">Загрузка чата…</div>;
}
