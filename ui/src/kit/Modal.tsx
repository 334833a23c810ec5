// A card over a dimmed backdrop: a click on the backdrop closes it, clicks inside
// the card stay there.
import type { CSSProperties, ReactNode } from 'react';
import './kit.css';

export interface ModalProps {
  onClose(): void;
  backdropClassName?: string;
  className?: string;
  // The backdrop's colour and layer.
  dim?: string;
  layer?: number;
  style?: CSSProperties;
  // The dialog's accessible name.
  label?: string;
  children: ReactNode;
}

export function Modal({
  onClose,
  backdropClassName,
  className,
  dim = 'rgba(0,0,0,0.5)',
  layer = 900,
  style,
  label,
  children,
}: ModalProps) {
  return (
    <div
      className={backdropClassName ? `modal-backdrop ${backdropClassName}` : 'modal-backdrop'}
      onClick={onClose}
      style={{ zIndex: layer, background: dim }}
    >
      <div className={className} role="dialog" aria-label={label} onClick={(event) => event.stopPropagation()} style={style}>
        {children}
      </div>
    </div>
  );
}
