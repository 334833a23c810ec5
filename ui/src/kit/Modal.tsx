// The one dialog piece of the page: a card over a dimmed backdrop. A click on the
// backdrop closes it, clicks inside stay there. While it is open the focus is
// inside: it moves in on opening, Tab and Shift+Tab go round its controls, Esc
// closes it, and the focus goes back to the control that opened it. The keys it
// handles stop at it, so a dialog over another closes alone. `Modal` draws the
// two layers; a view with markup of its own spreads `useModal`'s props on them.
import {
  useEffect,
  useRef,
  type CSSProperties,
  type HTMLAttributes,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
  type RefObject,
} from 'react';
import { tabbableIn } from './focusable';
import { useFocusReturn } from './useFocusReturn';
import './kit.css';

export interface ModalBehaviour {
  onClose(): void;
  // The dialog's accessible name.
  label: string;
  // False where a stray click must not lose what the dialog holds; Esc still closes it.
  backdropCloses?: boolean;
}

export interface ModalParts {
  backdrop: { onClick(event: MouseEvent<HTMLElement>): void };
  card: HTMLAttributes<HTMLDivElement> & { ref: RefObject<HTMLDivElement | null>; 'aria-modal': 'true' };
}

function cycleFocus(card: HTMLElement, event: KeyboardEvent): void {
  const stops = tabbableIn(card);
  event.preventDefault();
  if (stops.length === 0) return card.focus();
  const at = stops.indexOf(document.activeElement as HTMLElement);
  const step = event.shiftKey ? -1 : 1;
  const next = at < 0 ? (event.shiftKey ? stops.length - 1 : 0) : (at + step + stops.length) % stops.length;
  stops[next].focus();
}

export function useModal({ onClose, label, backdropCloses = true }: ModalBehaviour): ModalParts {
  const card = useRef<HTMLDivElement>(null);
  useFocusReturn();

  useEffect(() => {
    const element = card.current;
    if (element && !element.contains(document.activeElement)) (tabbableIn(element)[0] ?? element).focus();
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Escape') {
      event.stopPropagation();
      onClose();
    } else if (event.key === 'Tab' && card.current) {
      event.stopPropagation();
      cycleFocus(card.current, event);
    }
  };

  return {
    backdrop: {
      // What is under the dialog never sees a click on its backdrop.
      onClick: (event) => {
        if (event.target !== event.currentTarget) return;
        event.stopPropagation();
        if (backdropCloses) onClose();
      },
    },
    card: { ref: card, role: 'dialog', 'aria-modal': 'true', 'aria-label': label, tabIndex: -1, onKeyDown },
  };
}

export interface ModalProps extends ModalBehaviour {
  backdropClassName?: string;
  className?: string;
  // The backdrop's colour and layer, when they differ from the backdrop class's.
  dim?: string;
  layer?: number;
  style?: CSSProperties;
  children: ReactNode;
}

export function Modal({ backdropClassName, className, dim, layer, style, children, ...behaviour }: ModalProps) {
  const parts = useModal(behaviour);
  const backdropStyle = dim === undefined && layer === undefined ? undefined : { zIndex: layer, background: dim };
  return (
    <div
      className={backdropClassName ? `modal-backdrop ${backdropClassName}` : 'modal-backdrop'}
      style={backdropStyle}
      {...parts.backdrop}
    >
      <div className={className} style={style} {...parts.card} onClick={(event) => event.stopPropagation()}>
        {children}
      </div>
    </div>
  );
}
