// Whether the main layout is narrower than its breakpoint, measured in its own
// CSS pixels. The interface scale zooms the root: the window's media queries do
// not see it, and WebKitGTK sizes a container query's container unzoomed, so
// the layout measures itself and its stylesheets key on the class it sets.
import { useLayoutEffect, useRef, useState } from 'react';

// The default window (900 px) at 200 % text leaves the layout 450 px; at 150 %, 600.
export const NARROW_LAYOUT_WIDTH = 560;

export function useNarrowLayout<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  const [narrow, setNarrow] = useState(false);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    // A layout not laid out yet (width 0) is not narrow.
    const measure = () => setNarrow(element.offsetWidth > 0 && element.offsetWidth < NARROW_LAYOUT_WIDTH);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return { ref, narrow };
}
