import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useNarrowLayout } from './useNarrowLayout';

let width = 0;
let resized: (() => void) | null = null;

function Layout() {
  const layout = useNarrowLayout<HTMLDivElement>();
  return <div ref={layout.ref} data-testid="layout" className={layout.narrow ? 'narrow' : ''} />;
}

beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'offsetWidth', 'get').mockImplementation(() => width);
  vi.stubGlobal(
    'ResizeObserver',
    class {
      constructor(callback: () => void) {
        resized = callback;
      }
      observe() {}
      disconnect() {
        resized = null;
      }
    },
  );
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the narrow layout', () => {
  it.each([
    { case: 'the default window', px: 900, narrow: false },
    { case: 'the default window at 150 %', px: 600, narrow: false },
    { case: 'the default window at 200 %', px: 450, narrow: true },
    { case: 'a layout not laid out yet', px: 0, narrow: false },
  ])('follows its own width: $case', ({ px, narrow }) => {
    width = 900;
    render(<Layout />);
    expect(screen.getByTestId('layout').className).toBe('');
    width = px;
    act(() => resized?.());
    expect(screen.getByTestId('layout').className).toBe(narrow ? 'narrow' : '');
  });

  it('stops measuring when it goes', () => {
    const view = render(<Layout />);
    view.unmount();
    expect(resized).toBeNull();
  });
});
