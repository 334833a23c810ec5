import { useState } from 'react';
import { Modal } from './Modal';
import './kit.css';

export interface ZoomableImageProps {
  src: string;
  alt?: string;
  // Extra shadow of the full-window view.
  zoomShadow?: string;
}

export function ZoomableImage({ src, alt = '', zoomShadow }: ZoomableImageProps) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <img
        src={src}
        alt={alt}
        className="zoomable-picture"
        onClick={(event) => {
          event.stopPropagation();
          setOpen(true);
        }}
      />
      {open ? (
        <Modal onClose={() => setOpen(false)} label={alt || 'Изображение'} backdropClassName="zoom-backdrop">
          <img src={src} alt={alt} className="zoomed-picture" style={zoomShadow ? { boxShadow: zoomShadow } : undefined} />
        </Modal>
      ) : null}
    </>
  );
}
