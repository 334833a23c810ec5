// The card of a message's first web address. For the user's own messages it is
// fetched at once; for a received message only after "Показать превью", since a
// fetch tells the host the sender chose when and from where the message is read.
import { useState } from 'react';
import './previews.css';
import { useLinkPreview } from './useLinkPreview';

export interface LinkPreviewCardProps {
  url: string;
  isMine: boolean;
}

export function LinkPreviewCard({ url, isMine }: LinkPreviewCardProps) {
  const [asked, setAsked] = useState(false);
  const { preview, loading, known } = useLinkPreview(url, isMine || asked);
  const [pictureFailed, setPictureFailed] = useState(false);

  if (!isMine && !asked && !known) {
    return (
      <button
        type="button"
        className="link-preview-ask"
        onClick={(event) => {
          event.stopPropagation();
          setAsked(true);
        }}
      >
        Показать превью
      </button>
    );
  }
  if (loading || !preview || !(preview.title || preview.description)) return null;
  // The native side hands the picture over as a data: URL; nothing else is loaded.
  const picture = preview.image?.startsWith('data:image/') ? preview.image : '';

  return (
    <a
      className={`link-preview-card ${isMine ? 'mine' : 'theirs'}`}
      href={url}
      target="_blank"
      rel="noopener noreferrer"
      onClick={(event) => event.stopPropagation()}
    >
      {picture && !pictureFailed ? (
        <img className="link-preview-picture" src={picture} alt="" onError={() => setPictureFailed(true)} />
      ) : null}
      <div className="link-preview-text">
        {preview.site_name ? <div className="link-preview-site">{preview.site_name}</div> : null}
        {preview.title ? <div className="link-preview-title">{preview.title}</div> : null}
        {preview.description ? <div className="link-preview-description">{preview.description}</div> : null}
      </div>
    </a>
  );
}
