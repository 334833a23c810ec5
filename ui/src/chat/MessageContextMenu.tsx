import { useLayoutEffect, useState } from 'react';
import { useMenuFocus } from '../kit/useMenuFocus';
import { QUICK_REACTIONS } from './emoji';
import './chat.css';

export interface MenuTarget {
  messageId: number;
  x: number;
  y: number;
  isMine: boolean;
  deleted: boolean;
  editable: boolean;
  // Only a message the service named when it was posted (or relayed) can be pinned;
  // for any other the menu says why instead of offering the pin.
  pinnable: boolean;
  contentType: string;
  text: string;
}

export interface MenuActions {
  react(emoji: string): void;
  reply(): void;
  copy(): void;
  forward(): void;
  pin(): void;
  edit(): void;
  remove(): void;
}

const MARGIN = 8;
const PIN_UNAVAILABLE = '📌 Закрепить нельзя: сервер не сообщил номер этого сообщения';

// Kept inside the window with a margin, whatever corner it was opened at.
export function placeMenu(x: number, y: number, width: number, height: number, windowWidth: number, windowHeight: number) {
  return {
    left: Math.max(MARGIN, Math.min(x, windowWidth - width - MARGIN)),
    top: Math.max(MARGIN, Math.min(y, windowHeight - height - MARGIN)),
  };
}

export function MessageContextMenu({ target, actions, onClose }: { target: MenuTarget; actions: MenuActions; onClose(): void }) {
  const keys = useMenuFocus<HTMLDivElement>(onClose);
  const box = keys.ref;
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const { width, height } = element.getBoundingClientRect();
    setPosition(placeMenu(target.x, target.y, width, height, window.innerWidth, window.innerHeight));
  }, [target, box]);

  const item = (label: string, run: () => void, danger = false) => (
    <button
      type="button"
      role="menuitem"
      className={`chat-menu-item${danger ? ' danger' : ''}`}
      onClick={() => {
        onClose();
        run();
      }}
    >
      {label}
    </button>
  );

  return (
    <div
      ref={box}
      className="message-menu"
      role="menu"
      aria-label="Действия с сообщением"
      onKeyDown={keys.onKeyDown}
      onClick={(event) => event.stopPropagation()}
      style={{
        left: position?.left ?? target.x,
        top: position?.top ?? target.y,
        visibility: position ? 'visible' : 'hidden',
      }}
    >
      <div className="menu-reactions">
        {QUICK_REACTIONS.map((emoji) => (
          <button
            key={emoji}
            type="button"
            role="menuitem"
            className="chat-icon-button"
            onClick={() => {
              onClose();
              actions.react(emoji);
            }}
          >
            {emoji}
          </button>
        ))}
      </div>
      <div className="terminal-divider menu-divider" />
      {item('Ответить', actions.reply)}
      {item('Копировать', actions.copy)}
      {item('Переслать', actions.forward)}
      {target.pinnable ? item('📌 Закрепить', actions.pin) : null}
      {!target.pinnable && !target.deleted ? (
        // The service pins by its own message ids; it named none for this message.
        <div className="chat-menu-item chat-menu-note" role="menuitem" aria-disabled="true">
          {PIN_UNAVAILABLE}
        </div>
      ) : null}
      {target.editable ? item('Редактировать', actions.edit) : null}
      {target.isMine && !target.deleted ? item('Удалить', actions.remove, true) : null}
    </div>
  );
}
