// The chat header's actions folded into one button, for a layout too narrow to
// show them in a row (the stylesheet decides when: larger text or a narrow
// window). The menu opens under the button and is driven like the message menu.
import { useState } from 'react';
import { Icon } from '../kit/icons';
import { useMenuFocus } from '../kit/useMenuFocus';
import { useWindowEvent } from '../kit/useWindowEvent';
import type { HeaderAction } from './headerAction';
import './chat.css';

const MORE = 'Ещё действия';

function OverflowEntries({ actions, onClose }: { actions: HeaderAction[]; onClose(): void }) {
  const keys = useMenuFocus<HTMLDivElement>(onClose);
  useWindowEvent('click', onClose);
  return (
    <div ref={keys.ref} className="header-overflow-menu" role="menu" aria-label={MORE} onKeyDown={keys.onKeyDown}>
      {actions.map((action) => (
        <button
          key={action.title}
          type="button"
          role="menuitem"
          className={`chat-menu-item header-overflow-item${action.danger ? ' danger' : ''}`}
          onClick={(event) => {
            event.stopPropagation();
            onClose();
            action.run();
          }}
        >
          <Icon name={action.icon} />
          {action.title}
        </button>
      ))}
    </div>
  );
}

export function HeaderOverflowMenu({ actions }: { actions: HeaderAction[] }) {
  const [open, setOpen] = useState(false);
  if (actions.length === 0) return null;
  return (
    <div className="header-overflow">
      <button
        type="button"
        className="chat-icon-button header-overflow-button"
        title={MORE}
        aria-label={MORE}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={(event) => {
          event.stopPropagation();
          setOpen((shown) => !shown);
        }}
      >
        <span aria-hidden="true">⋯</span>
      </button>
      {open ? <OverflowEntries actions={actions} onClose={() => setOpen(false)} /> : null}
    </div>
  );
}
