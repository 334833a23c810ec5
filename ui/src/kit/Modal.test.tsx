import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ConfirmDialog } from './ConfirmDialog';
import { Modal } from './Modal';

afterEach(cleanup);

// An opener button, the dialog it opens, and inside it a second control that opens a confirmation.
function Screen({ backdropCloses, onConfirmed }: { backdropCloses?: boolean; onConfirmed?(): void }) {
  const [open, setOpen] = useState(false);
  const [asking, setAsking] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Открыть
      </button>
      {open ? (
        <Modal
          onClose={() => setOpen(false)}
          label="Настройки канала"
          backdropCloses={backdropCloses}
          backdropClassName="test-backdrop"
        >
          <input aria-label="Название" />
          <button type="button" onClick={() => setAsking(true)}>
            Удалить
          </button>
          <button type="button" disabled>
            Недоступно
          </button>
          <button type="button" onClick={() => setOpen(false)}>
            Готово
          </button>
          {asking ? (
            <ConfirmDialog
              confirmation={{ text: 'Удалить канал?', action: () => onConfirmed?.() }}
              onClose={() => setAsking(false)}
            />
          ) : null}
        </Modal>
      ) : null}
    </>
  );
}

function openDialog(props: Parameters<typeof Screen>[0] = {}) {
  render(<Screen {...props} />);
  const opener = screen.getByText('Открыть');
  opener.focus();
  fireEvent.click(opener);
  return opener;
}

const dialogs = () => screen.queryAllByRole('dialog');
const focused = () => document.activeElement;

describe('Modal', () => {
  it('is a named modal dialog and takes the focus onto its first control', () => {
    openDialog();
    const dialog = screen.getByRole('dialog', { name: 'Настройки канала' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(focused()).toBe(screen.getByLabelText('Название'));
  });

  it('keeps Tab and Shift+Tab inside, skipping what is disabled', () => {
    openDialog();
    const dialog = screen.getByRole('dialog');
    const last = screen.getByText('Готово');
    last.focus();
    fireEvent.keyDown(last, { key: 'Tab' });
    expect(focused()).toBe(screen.getByLabelText('Название'));
    fireEvent.keyDown(focused() as Element, { key: 'Tab', shiftKey: true });
    expect(focused()).toBe(last);
    fireEvent.keyDown(last, { key: 'Tab', shiftKey: true });
    expect(focused()).toBe(screen.getByText('Удалить'));
    // The focus that somehow left lands on the first control again.
    dialog.focus();
    fireEvent.keyDown(dialog, { key: 'Tab' });
    expect(focused()).toBe(screen.getByLabelText('Название'));
  });

  it('closes on Esc and gives the focus back to its opener', () => {
    const opener = openDialog();
    fireEvent.keyDown(focused() as Element, { key: 'Escape' });
    expect(dialogs()).toHaveLength(0);
    expect(focused()).toBe(opener);
  });

  it('closes only the top dialog on Esc, and each gives the focus back in turn', () => {
    const onConfirmed = vi.fn();
    const opener = openDialog({ onConfirmed });
    const remove = screen.getByText('Удалить');
    remove.focus();
    fireEvent.click(remove);
    const confirmation = screen.getByRole('dialog', { name: 'Удалить канал?' });
    expect(confirmation.contains(focused())).toBe(true);
    const escapeOnWindow = vi.fn();
    window.addEventListener('keydown', escapeOnWindow);
    fireEvent.keyDown(focused() as Element, { key: 'Escape' });
    window.removeEventListener('keydown', escapeOnWindow);
    expect(escapeOnWindow).not.toHaveBeenCalled();
    expect(dialogs().map((dialog) => dialog.getAttribute('aria-label'))).toEqual(['Настройки канала']);
    expect(focused()).toBe(remove);
    fireEvent.keyDown(remove, { key: 'Escape' });
    expect(dialogs()).toHaveLength(0);
    expect(focused()).toBe(opener);
    expect(onConfirmed).not.toHaveBeenCalled();
  });

  it.each([
    { backdropCloses: undefined, closes: true },
    { backdropCloses: false, closes: false },
  ])('closes on a backdrop click unless told not to: $backdropCloses', ({ backdropCloses, closes }) => {
    openDialog({ backdropCloses });
    fireEvent.click(screen.getByLabelText('Название'));
    expect(dialogs()).toHaveLength(1);
    fireEvent.click(document.querySelector('.test-backdrop') as Element);
    expect(dialogs()).toHaveLength(closes ? 0 : 1);
    if (!closes) {
      fireEvent.keyDown(focused() as Element, { key: 'Escape' });
      expect(dialogs()).toHaveLength(0);
    }
  });

  it('focuses the card itself when it has no control, and Tab stays on it', () => {
    render(
      <Modal onClose={() => {}} label="Изображение">
        <img alt="" />
      </Modal>,
    );
    const dialog = screen.getByRole('dialog', { name: 'Изображение' });
    expect(focused()).toBe(dialog);
    fireEvent.keyDown(dialog, { key: 'Tab' });
    expect(focused()).toBe(dialog);
  });

  it('leaves a field with autoFocus focused and still returns to the opener', () => {
    function AutoFocused() {
      const [open, setOpen] = useState(true);
      return open ? (
        <Modal onClose={() => setOpen(false)} label="Поиск">
          <button type="button">Первая</button>
          <input aria-label="Запрос" autoFocus />
        </Modal>
      ) : null;
    }
    const opener = document.createElement('button');
    document.body.append(opener);
    opener.focus();
    render(<AutoFocused />);
    expect(focused()).toBe(screen.getByLabelText('Запрос'));
    act(() => void fireEvent.keyDown(focused() as Element, { key: 'Escape' }));
    expect(focused()).toBe(opener);
    opener.remove();
  });
});
