import type { MouseEvent } from 'react';
import { closeWindow, minimizeWindow, startDraggingWindow, toggleMaximizeWindow } from '../bridge/windowControls';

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
    <div
      className="title-bar"
      onMouseDown={startDragging}
      style={{
        height: 32,
        flexShrink: 0,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'space-between',
        background: '#141414',
        borderBottom: '1px solid #2a2a2a',
        padding: '0 10px 0 12px',
        userSelect: 'none',
        position: 'relative',
        zIndex: 9999,
      }}
    >
      <span
        style={{
          fontSize: 12,
          color: '#606060',
          letterSpacing: '0.08em',
          fontFamily: 'var(--font-mono)',
          pointerEvents: 'none',
        }}
      >
        {title}
      </span>
      <div style={{ display: 'flex', gap: 7 }}>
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
