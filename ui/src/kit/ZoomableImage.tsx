import { useState } from 'react';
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
        <div
          className="zoom-backdrop"
          onClick={(event) => {
            event.stopPropagation();
            setOpen(false);
          }}
        >
          <img
            src={src}
            alt={alt}
            onClick={(event) => event.stopPropagation()}
            className="zoomed-picture"
            style={zoomShadow ? { boxShadow: zoomShadow } : undefined}
          />
        </div>
      ) : null}
    </>
  );
}
