import { useState } from 'react';
import { CONTACT_DRAG_TYPE } from './dragData';

interface FolderHeaderProps {
  name: string;
  collapsed: boolean;
  onToggle(): void;
  onDropContact(publicKey: string): void;
}

export function FolderHeader({ name, collapsed, onToggle, onDropContact }: FolderHeaderProps) {
  const [over, setOver] = useState(false);
  return (
    <div
      className={`section-header folder-header${collapsed ? ' collapsed' : ''}${over ? ' drop-target' : ''}`}
      data-folder={name}
      role="button"
      aria-expanded={!collapsed}
      onClick={onToggle}
      onDragOver={(event) => {
        event.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={(event) => {
        event.preventDefault();
        setOver(false);
        const publicKey = event.dataTransfer.getData(CONTACT_DRAG_TYPE);
        if (publicKey) onDropContact(publicKey);
      }}
    >
      <span className="folder-arrow" aria-hidden="true">
        {collapsed ? '▸' : '▾'}
      </span>{' '}
      {name}
    </div>
  );
}
