import type { MouseEvent } from 'react';
import { closeWindow, minimizeWindow, startDraggingWindow, toggleMaximizeWindow } from '../bridge/windowControls';
import './shell.css';

const ignore = () => {};

const BUTTONS = [
  { colour: '#E5BF4B', label: 'Свернуть', action: minimizeWindow },
  { colour: '#5CC85F', label: 'Развернуть', action: toggleMaximizeWindow },
  { colour: '#E55B5B', label: 'Закрыть', action: closeWindow },
] as const;

export function TitleBar({ title = 'Лумора' }: { title?: string }) {
  const startDragging = (event: MouseEvent) => {
    if (event.button === 0) startDraggingWindow().catch(ignore);
  };
  return (
    <div className="title-bar" onMouseDown={startDragging}>
      <span className="title-bar-name">{title}</span>
      <div className="title-bar-buttons">
        {BUTTONS.map(({ colour, label, action }) => (
          <button
            key={label}
            type="button"
            className="title-bar-button"
            title={label}
            aria-label={label}
            onMouseDown={(event) => event.stopPropagation()}
            onClick={(event) => {
              event.stopPropagation();
              action().catch(ignore);
            }}
            style={{ width: 12, height: 12, borderRadius: '50%', padding: 0, background: colour }}
          />
        ))}
      </div>
    </div>
  );
}
