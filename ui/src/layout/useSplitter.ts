import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { clampSidebarWidth, DEFAULT_SIDEBAR_WIDTH, saveSidebarWidth, storedSidebarWidth } from './sidebarWidth';

// The sidebar's width and the drag of the splitter beside it. The width follows
// the pointer at once and is stored only when the mouse is released.
export function useSplitter() {
  const [width, setWidth] = useState(storedSidebarWidth);
  const [dragging, setDragging] = useState(false);
  const start = useRef({ x: 0, width: 0 });
  const current = useRef(width);
  current.current = width;

  useEffect(() => {
    if (!dragging) return;
    const onMove = (event: MouseEvent) => {
      const next = clampSidebarWidth(start.current.width + event.clientX - start.current.x);
      current.current = next;
      setWidth(next);
    };
    const onUp = () => {
      setDragging(false);
      saveSidebarWidth(current.current);
    };
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
    return () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
    };
  }, [dragging]);

  const onMouseDown = useCallback((event: ReactMouseEvent) => {
    event.preventDefault();
    start.current = { x: event.clientX, width: current.current };
    setDragging(true);
  }, []);

  const onDoubleClick = useCallback(() => {
    setWidth(DEFAULT_SIDEBAR_WIDTH);
    saveSidebarWidth(DEFAULT_SIDEBAR_WIDTH);
  }, []);

  return { width, dragging, onMouseDown, onDoubleClick };
}
