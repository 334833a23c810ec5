import { useState } from 'react';
import type { ReactNode } from 'react';
import { readLocal, writeLocal } from '../prefs/localPrefs';

export type Section = 'dms' | 'support' | 'orgs';

export const FOCUS_MODE_KEY = 'focus_mode';

interface RailProps {
  section: Section;
  supportUnread: boolean;
  onMessages(): void;
  // Absent while there is no support pane to show.
  onSupport?: () => void;
  // Absent while there is no settings page.
  onSettings?: () => void;
  // The organisations' buttons of the upper group, once the workspace is here.
  orgs?: ReactNode;
}

interface NavButtonProps {
  icon: string;
  title: string;
  active: boolean;
  badge?: boolean;
  onClick(): void;
}

function NavButton({ icon, title, active, badge = false, onClick }: NavButtonProps) {
  return (
    <button
      type="button"
      className={`rail-nav-button mono-icon${active ? ' active' : ''}`}
      title={title}
      aria-label={title}
      aria-pressed={active}
      onClick={onClick}
    >
      <span aria-hidden="true">{icon}</span>
      {badge ? <span className="rail-badge" data-testid="rail-support-dot" /> : null}
    </button>
  );
}

// The narrow column at the left edge: the organisations above, the messenger's
// navigation below.
export function WorkspaceRail({ section, supportUnread, onMessages, onSupport, onSettings, orgs }: RailProps) {
  const [focusMode, setFocusMode] = useState(() => readLocal(FOCUS_MODE_KEY) === '1');
  const toggleFocus = () => {
    const next = !focusMode;
    setFocusMode(next);
    writeLocal(FOCUS_MODE_KEY, next ? '1' : '0');
  };
  return (
    <nav className="workspace-rail">
      <div className="rail-orgs">{orgs}</div>
      <div className="rail-divider" />
      <div className="rail-nav">
        <NavButton icon="✉" title="Личные сообщения" active={section === 'dms'} onClick={onMessages} />
        {onSupport ? (
          <NavButton icon="🛡" title="Поддержка" active={section === 'support'} badge={supportUnread} onClick={onSupport} />
        ) : null}
        <NavButton
          icon="🎯"
          title={focusMode ? 'Режим фокуса включён (нажми для отключения)' : 'Режим фокуса'}
          active={focusMode}
          onClick={toggleFocus}
        />
        {onSettings ? <NavButton icon="⚙" title="Настройки" active={false} onClick={onSettings} /> : null}
      </div>
    </nav>
  );
}
