import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { HeaderAction } from './headerAction';
import { HeaderOverflowMenu } from './HeaderOverflowMenu';

afterEach(cleanup);

const nextFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));

function actions(): HeaderAction[] {
  return [
    { title: 'Профиль', icon: 'person', run: vi.fn() },
    { title: 'Медиагалерея', icon: 'gallery', run: vi.fn() },
    { title: 'Удалить чат', icon: 'trash', danger: true, run: vi.fn() },
  ];
}

describe('the header overflow menu', () => {
  it('lists every action under its name, runs the chosen one and closes', async () => {
    const offered = actions();
    render(<HeaderOverflowMenu actions={offered} />);
    const more = screen.getByRole('button', { name: 'Ещё действия' });
    expect(more.getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(more);
    await nextFrame();
    expect(screen.getAllByRole('menuitem').map((entry) => entry.textContent)).toEqual(['Профиль', 'Медиагалерея', 'Удалить чат']);
    expect(more.getAttribute('aria-expanded')).toBe('true');
    expect(document.activeElement?.textContent).toBe('Профиль');
    fireEvent.keyDown(document.activeElement as Element, { key: 'ArrowDown' });
    fireEvent.click(document.activeElement as Element);
    expect(offered[1].run).toHaveBeenCalledOnce();
    expect(offered[0].run).not.toHaveBeenCalled();
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('closes on Esc with the focus back on its button, and on a click elsewhere', async () => {
    render(<HeaderOverflowMenu actions={actions()} />);
    const more = screen.getByRole('button', { name: 'Ещё действия' });
    more.focus();
    fireEvent.click(more);
    await nextFrame();
    fireEvent.keyDown(document.activeElement as Element, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(more);
    fireEvent.click(more);
    fireEvent.click(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('is not drawn for a chat without actions', () => {
    render(<HeaderOverflowMenu actions={[]} />);
    expect(screen.queryByRole('button')).toBeNull();
  });
});
