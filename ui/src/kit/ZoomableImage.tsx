import { useState, type CSSProperties } from 'react';
import './kit.css';

const pictureStyle: CSSProperties = {
  display: 'block',
  maxWidth: 300,
  maxHeight: 200,
  borderRadius: 6,
  margin: '4px 0',
  cursor: 'pointer',
};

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
        style={pictureStyle}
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
