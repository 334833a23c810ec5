import { useState, type CSSProperties } from 'react';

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
          style={{
            position: 'fixed',
            inset: 0,
            zIndex: 1000,
            background: 'rgba(0,0,0,0.85)',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            cursor: 'zoom-out',
          }}
        >
          <img
            src={src}
            alt={alt}
            onClick={(event) => event.stopPropagation()}
            style={{ maxWidth: '90vw', maxHeight: '90vh', borderRadius: 8, boxShadow: zoomShadow }}
          />
        </div>
      ) : null}
    </>
  );
}
