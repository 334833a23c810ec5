import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useMenuFocus } from './useMenuFocus';
import { useRovingFocus, type RovingOptions } from './useRovingFocus';

afterEach(cleanup);

const focused = () => document.activeElement?.textContent;

function Rows({ options, onOpen }: { options: Omit<RovingOptions, 'items'>; onOpen(name: string): void }) {
  const roving = useRovingFocus<HTMLDivElement>({ items: '.row', ...options });
  return (
    <div ref={roving.ref} onFocus={roving.onFocus} onKeyDown={roving.onKeyDown}>
      {['Лиса', 'Волк', 'Заяц'].map((name) => (
        <div key={name} className="row" role="button" onClick={() => onOpen(name)}>
          {name}
        </div>
      ))}
      <div className="not-a-row">заголовок</div>
    </div>
  );
}

describe('roving focus', () => {
  it.each([
    { orientation: 'vertical' as const, next: 'ArrowDown', previous: 'ArrowUp', ignored: 'ArrowRight' },
    { orientation: 'horizontal' as const, next: 'ArrowRight', previous: 'ArrowLeft', ignored: 'ArrowDown' },
  ])('moves $orientation with its own arrows, stopping at the ends', ({ orientation, next, previous, ignored }) => {
    render(<Rows options={{ orientation }} onOpen={() => {}} />);
    const first = screen.getByText('Лиса');
    first.focus();
    fireEvent.keyDown(first, { key: next });
    expect(focused()).toBe('Волк');
    fireEvent.keyDown(document.activeElement as Element, { key: ignored });
    expect(focused()).toBe('Волк');
    fireEvent.keyDown(document.activeElement as Element, { key: next });
    fireEvent.keyDown(document.activeElement as Element, { key: next });
    expect(focused()).toBe('Заяц');
    fireEvent.keyDown(document.activeElement as Element, { key: previous });
    expect(focused()).toBe('Волк');
  });

  it.each([
    { activates: undefined, key: 'Enter', opened: ['Волк'] },
    { activates: undefined, key: ' ', opened: ['Волк'] },
    { activates: false, key: 'Enter', opened: [] },
  ])('clicks the focused item on $key unless told not to ($activates)', ({ activates, key, opened }) => {
    const onOpen = vi.fn();
    render(<Rows options={{ activates }} onOpen={onOpen} />);
    const wolf = screen.getByText('Волк');
    wolf.focus();
    fireEvent.keyDown(wolf, { key });
    expect(onOpen.mock.calls.flat()).toEqual(opened);
  });

  it('leaves one Tab stop, the item focused last, and starts where asked', () => {
    const { unmount } = render(<Rows options={{ start: 'last' }} onOpen={() => {}} />);
    const stops = () => [...document.querySelectorAll<HTMLElement>('.row')].map((row) => row.tabIndex);
    expect(stops()).toEqual([-1, -1, 0]);
    act(() => screen.getByText('Лиса').focus());
    expect(stops()).toEqual([0, -1, -1]);
    expect(document.querySelector<HTMLElement>('.not-a-row')?.tabIndex).toBe(-1);
    unmount();
    render(<Rows options={{}} onOpen={() => {}} />);
    expect(stops()).toEqual([0, -1, -1]);
  });
});

// "Ответить" closes the menu and moves the focus to the reply field, as the chat's menu does.
function MenuScreen() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Сообщение
      </button>
      <textarea aria-label="Ответ" />
      {open ? (
        <Menu
          onClose={() => setOpen(false)}
          onReply={() => document.querySelector<HTMLElement>('textarea[aria-label="Ответ"]')?.focus()}
        />
      ) : null}
    </>
  );
}

function Menu({ onClose, onReply }: { onClose(): void; onReply(): void }) {
  const keys = useMenuFocus<HTMLDivElement>(onClose);
  return (
    <div role="menu" ref={keys.ref} onKeyDown={keys.onKeyDown}>
      {['Ответить', 'Копировать', 'Удалить'].map((label) => (
        <button
          key={label}
          type="button"
          role="menuitem"
          onClick={() => {
            onClose();
            if (label === 'Ответить') onReply();
          }}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

const nextFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));

describe('menu focus', () => {
  it('takes the focus onto its first entry, goes round with the arrows and gives the focus back on Esc', async () => {
    render(<MenuScreen />);
    const opener = screen.getByText('Сообщение');
    opener.focus();
    fireEvent.click(opener);
    await nextFrame();
    expect(focused()).toBe('Ответить');
    const press = (key: string) => fireEvent.keyDown(document.activeElement as Element, { key });
    press('ArrowUp');
    expect(focused()).toBe('Удалить');
    press('ArrowDown');
    expect(focused()).toBe('Ответить');
    press('End');
    expect(focused()).toBe('Удалить');
    const escapeOnWindow = vi.fn();
    window.addEventListener('keydown', escapeOnWindow);
    press('Escape');
    window.removeEventListener('keydown', escapeOnWindow);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(opener);
    expect(escapeOnWindow).not.toHaveBeenCalled();
  });

  it('leaves the focus where the chosen entry moved it', async () => {
    render(<MenuScreen />);
    const opener = screen.getByText('Сообщение');
    opener.focus();
    fireEvent.click(opener);
    await nextFrame();
    fireEvent.click(screen.getByText('Ответить'));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(screen.getByLabelText('Ответ'));
  });

  it('closes on Tab rather than letting the focus leave it open', async () => {
    render(<MenuScreen />);
    fireEvent.click(screen.getByText('Сообщение'));
    await nextFrame();
    fireEvent.keyDown(document.activeElement as Element, { key: 'Tab' });
    expect(screen.queryByRole('menu')).toBeNull();
  });
});
