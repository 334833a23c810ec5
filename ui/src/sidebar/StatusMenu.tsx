import { useState } from 'react';
import { OWN_STATUSES, PRESET_STATUS_TEXTS, statusDotColor, statusLabel } from './presence';

export const STATUS_MENU_WIDTH = 220;
const MARGIN = 8;

export interface MenuPlace {
  top: number;
  left: number;
}

// Under the button, aligned to its right edge, and kept inside the window. The
// menu is fixed to the window: the sidebar column clips what leaves it.
export function placeStatusMenu(button: Pick<DOMRect, 'bottom' | 'right'>, windowWidth: number): MenuPlace {
  const left = Math.min(button.right - STATUS_MENU_WIDTH, windowWidth - STATUS_MENU_WIDTH - MARGIN);
  return { top: button.bottom + 4, left: Math.max(MARGIN, left) };
}

interface StatusMenuProps {
  current: string;
  place: MenuPlace;
  onChoose(status: string, text: string): void;
}

const Dot = ({ status }: { status: string }) => <span className="presence-dot" style={{ background: statusDotColor(status) }} />;

export function StatusMenu({ current, place, onChoose }: StatusMenuProps) {
  const [customText, setCustomText] = useState('');
  const submitCustom = () => {
    onChoose(current, customText);
    setCustomText('');
  };
  return (
    <div className="status-menu" role="menu" style={place} onClick={(event) => event.stopPropagation()}>
      {OWN_STATUSES.map((status) => (
        <button
          key={status}
          type="button"
          role="menuitem"
          aria-current={status === current || undefined}
          className={`status-menu-row${status === current ? ' current' : ''}`}
          onClick={() => onChoose(status, '')}
        >
          <Dot status={status} />
          {statusLabel(status)}
        </button>
      ))}
      <div className="status-menu-divider" />
      <div className="status-menu-heading">Готовые сообщения</div>
      <div className="status-menu-chips">
        {PRESET_STATUS_TEXTS.map((text) => (
          <button key={text} type="button" className="status-chip" onClick={() => onChoose('dnd', text)}>
            {text}
          </button>
        ))}
      </div>
      <div className="status-menu-divider" />
      <div className="status-menu-custom">
        <input
          value={customText}
          placeholder="Свой статус..."
          aria-label="Свой статус"
          onChange={(event) => setCustomText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') submitCustom();
          }}
        />
        <button type="button" className="btn-secondary" onClick={submitCustom}>
          OK
        </button>
      </div>
    </div>
  );
}
