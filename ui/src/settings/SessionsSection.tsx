import { useState } from 'react';
import { serverListSessions, serverRevokeAllSessions, serverRevokeSession } from '../native/commands';
import type { ServerSession } from '../native/records';
import { SectionCard } from './SettingsParts';
import './settings.css';

// A row names the device and the time, never the token: that is a bearer
// credential and only ever goes back to the service to end the session.
export function sessionLabel(session: ServerSession, index: number): string {
  const agent = typeof session.user_agent === 'string' && session.user_agent ? session.user_agent : `Сессия ${index + 1}`;
  const created = typeof session.created_at === 'number' ? new Date(session.created_at * 1000).toLocaleString('ru-RU') : '';
  return created ? `${agent} · ${created}` : agent;
}

export function SessionsSection() {
  const [sessions, setSessions] = useState<ServerSession[] | null>(null);

  // The list shown is always the service's own after a change.
  const reload = async () => {
    try {
      setSessions((await serverListSessions()) ?? []);
    } catch (error) {
      console.error('[settings] server_list_sessions failed:', error);
    }
  };

  const revoke = async (token: string) => {
    try {
      await serverRevokeSession(token);
    } catch {
      return;
    }
    await reload();
  };

  const revokeOthers = async () => {
    try {
      await serverRevokeAllSessions();
    } catch {
      return;
    }
    await reload();
  };

  return (
    <SectionCard title="Активные сессии" name="sessions">
      <div className="settings-sessions-hint">Устройства, на которых выполнен вход в ваш аккаунт.</div>
      {sessions === null ? (
        <button type="button" className="btn-secondary" onClick={() => void reload()}>
          Показать сессии
        </button>
      ) : (
        <div className="settings-session-list">
          {sessions.length === 0 ? <div>Нет активных сессий</div> : null}
          {sessions.map((session, index) => (
            <div key={session.token} className={session.current ? 'settings-session current' : 'settings-session'}>
              <span className="settings-session-name">{sessionLabel(session, index)}</span>
              {session.current ? (
                <span className="settings-session-current">текущая</span>
              ) : (
                <button type="button" className="btn-secondary" onClick={() => void revoke(session.token)}>
                  Завершить
                </button>
              )}
            </div>
          ))}
          <button type="button" className="btn-secondary settings-session-end" onClick={() => void revokeOthers()}>
            Завершить все остальные сессии
          </button>
        </div>
      )}
    </SectionCard>
  );
}
