import { useEffect, useRef, useState } from 'react';
import { BearLogo } from '../brand/BearLogo';
import { useAppStore } from '../store/StoreContext';
import { statusDotColor, statusLabel } from './presence';
import { placeStatusMenu, StatusMenu, type MenuPlace } from './StatusMenu';

interface SidebarHeaderProps {
  shortId: string;
  onAddContact(): void;
  // Absent while there is no settings page.
  onSettings?: () => void;
}

export function SidebarHeader({ shortId, onAddContact, onSettings }: SidebarHeaderProps) {
  const identity = useAppStore((state) => state.identity);
  const myAvatar = useAppStore((state) => state.myAvatar);
  const myStatus = useAppStore((state) => state.myStatus);
  const setMyStatus = useAppStore((state) => state.setMyStatus);
  const [menuAt, setMenuAt] = useState<MenuPlace | null>(null);
  const menuOpen = menuAt !== null;
  const statusArea = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!menuOpen) return;
    const onPress = (event: MouseEvent) => {
      if (!statusArea.current?.contains(event.target as Node)) setMenuAt(null);
    };
    window.addEventListener('mousedown', onPress);
    return () => window.removeEventListener('mousedown', onPress);
  }, [menuOpen]);

  return (
    <header className="sidebar-header">
      <div className="own-avatar">{myAvatar ? <img src={myAvatar} alt="" /> : <BearLogo size={36} />}</div>
      <div className="own-name">
        <div className="own-nickname truncate">{identity?.nickname || 'Lumora'}</div>
        {shortId ? <div className="own-short-id">@{shortId}</div> : <div className="own-short-id none">нет ID</div>}
      </div>
      <div className="status-area" ref={statusArea}>
        <button
          type="button"
          className="status-button"
          title="Статус"
          onClick={(event) => {
            event.stopPropagation();
            const button = event.currentTarget.getBoundingClientRect();
            setMenuAt((place) => (place ? null : placeStatusMenu(button, window.innerWidth)));
          }}
        >
          <span className="presence-dot" style={{ background: statusDotColor(myStatus) }} />
          <span className="truncate">{statusLabel(myStatus)}</span>
        </button>
        {menuAt ? (
          <StatusMenu
            current={myStatus}
            place={menuAt}
            onChoose={(status, text) => {
              setMyStatus(status, text);
              setMenuAt(null);
            }}
          />
        ) : null}
      </div>
      <button
        type="button"
        className="header-icon-button"
        title="Добавить контакт"
        onClick={onAddContact}
        aria-label="Добавить контакт"
      >
        <span aria-hidden="true">+</span>
      </button>
      {onSettings ? (
        <button type="button" className="header-icon-button" title="Настройки" onClick={onSettings} aria-label="Настройки">
          <span aria-hidden="true">⚙</span>
        </button>
      ) : null}
    </header>
  );
}
