import { useEffect, useRef } from 'react';
import { keptInside } from '../contacts/menuPosition';
import { useAppStore } from '../store/StoreContext';
import { otherTabIds } from './tabFacts';

interface TabMenuProps {
  x: number;
  y: number;
  chatId: number;
  pinned: boolean;
  onClose(): void;
}

// The right-click menu of one tab. Every item closes it, and so does a press
// anywhere outside it.
export function TabMenu({ x, y, chatId, pinned, onClose }: TabMenuProps) {
  const openTabs = useAppStore((state) => state.openTabs);
  const switchTab = useAppStore((state) => state.switchTab);
  const togglePinTab = useAppStore((state) => state.togglePinTab);
  const closeTab = useAppStore((state) => state.closeTab);
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onPress = (event: globalThis.MouseEvent) => {
      if (!panel.current?.contains(event.target as Node)) onClose();
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [onClose]);

  const item = (label: string, run: () => void, danger = false) => (
    <button
      type="button"
      role="menuitem"
      className={`chat-tab-menu-item${danger ? ' danger' : ''}`}
      onClick={() => {
        run();
        onClose();
      }}
    >
      {label}
    </button>
  );

  return (
    <div ref={panel} className="chat-tab-menu" role="menu" style={keptInside(x, y, 180, 200)}>
      {item('Перейти в чат', () => switchTab(chatId))}
      {item(pinned ? 'Открепить' : 'Закрепить', () => togglePinTab(chatId))}
      <div className="chat-tab-menu-divider" />
      {item('Закрыть остальные', () => {
        for (const id of otherTabIds(openTabs, chatId)) closeTab(id);
      })}
      {item('Закрыть', () => closeTab(chatId), true)}
    </div>
  );
}
