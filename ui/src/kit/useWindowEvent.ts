// A listener on the window for the life of the component. The handler may change
// on every render; the listener calls the newest one and is added only once.
import { useEffect, useRef } from 'react';

export function useWindowEvent<K extends keyof WindowEventMap>(name: K, handler: (event: WindowEventMap[K]) => void): void;
export function useWindowEvent(name: string, handler: (event: Event) => void): void;
export function useWindowEvent(name: string, handler: (event: Event) => void): void {
  const latest = useRef(handler);
  useEffect(() => {
    latest.current = handler;
  });
  useEffect(() => {
    const listener = (event: Event) => latest.current(event);
    window.addEventListener(name, listener);
    return () => window.removeEventListener(name, listener);
  }, [name]);
}
