import { useAppStore } from '../store/StoreContext';
import './sidebar.css';

export function StatusBar({ version }: { version: string }) {
  const connected = useAppStore((state) => state.serverConnected);
  const pending = useAppStore((state) => state.contactRequests.length > 0);
  return (
    <footer className="sidebar-status-bar">
      <span
        className={connected ? 'connection online' : 'connection'}
        title={connected ? 'Сервер подключён' : 'Нет подключения к серверу'}
      >
        <span className="connection-dot" />
        {connected ? 'Подключён' : 'Нет связи'}
      </span>
      <span className="status-bar-gap" />
      <span className="version">ЛУМОРА v{version}</span>
      {pending ? (
        <>
          <span className="status-bar-faint">·</span>
          <span className="pending-requests">1 запрос</span>
        </>
      ) : null}
    </footer>
  );
}
