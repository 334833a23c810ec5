import { useState } from 'react';
import { OWN_STATUSES, PRESET_STATUS_TEXTS, statusDotColor, statusLabel } from './presence';

interface StatusMenuProps {
  current: string;
  onChoose(status: string, text: string): void;
}

const Dot = ({ status }: { status: string }) => <span className="presence-dot" style={{ background: statusDotColor(status) }} />;

export function StatusMenu({ current, onChoose }: StatusMenuProps) {
  const [customText, setCustomText] = useState('');
  const submitCustom = () => {
    onChoose(current, customText);
    setCustomText('');
  };
  return (
    <div className="status-menu" role="menu" onClick={(event) => event.stopPropagation()}>
      {OWN_STATUSES.map((status) => (
        <button
          key={status}
          type="button"
          role="menuitem"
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
