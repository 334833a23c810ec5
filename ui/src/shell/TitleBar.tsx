import type { MouseEvent } from 'react';
import { closeWindow, minimizeWindow, startDraggingWindow, toggleMaximizeWindow } from '../bridge/windowControls';
import './shell.css';

const ignore = () => {};

const BUTTONS = [
  { kind: 'minimize', label: 'Свернуть', action: minimizeWindow },
  { kind: 'maximize', label: 'Развернуть', action: toggleMaximizeWindow },
  { kind: 'close', label: 'Закрыть', action: closeWindow },
] as const;

export function TitleBar({ title = 'Лумора' }: { title?: string }) {
  const startDragging = (event: MouseEvent) => {
    if (event.button === 0) startDraggingWindow().catch(ignore);
  };
  return (
    <div className="title-bar" onMouseDown={startDragging}>
      <span className="title-bar-name">{title}</span>
      <div className="title-bar-buttons">
        {BUTTONS.map(({ kind, label, action }) => (
          <button
            key={label}
            type="button"
            className={`title-bar-button ${kind}`}
            title={label}
            aria-label={label}
            onMouseDown={(event) => event.stopPropagation()}
            onClick={(event) => {
              event.stopPropagation();
              action().catch(ignore);
            }}
          />
        ))}
      </div>
    </div>
  );
}
