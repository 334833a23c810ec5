// The pictures, videos, files and voice notes of the open chat's loaded
// messages, by kind, with a full-window viewer. Downloads are saved as the
// message bubbles save them, under the same safe file name.
import { useState } from 'react';
import { saveBase64OnClick } from '../kit/download';
import { Modal } from '../kit/Modal';
import { downloadName, fileDataUrl, safeMimeType } from '../kit/fileRecord';
import type { StoredMessage } from '../native/records';
import { collectGallery, fileSize, itemDate, type GalleryItem } from './galleryItems';
import './gallery.css';

type Tab = 'media' | 'files' | 'voice';

const urlOf = (item: GalleryItem) =>
  fileDataUrl({ file_name: item.fileName ?? '', mime_type: item.mimeType, data: item.data }) ?? undefined;
const isVideo = (item: GalleryItem) => safeMimeType(item.mimeType).startsWith('video/');

export interface MediaGalleryProps {
  messages: readonly StoredMessage[];
  texts: Readonly<Record<number, string>>;
  onClose(): void;
}

function Viewer({ item, onClose }: { item: GalleryItem; onClose(): void }) {
  const url = urlOf(item);
  return (
    <div className="gallery-viewer" onClick={onClose}>
      <button type="button" title="Закрыть" onClick={onClose} className="gallery-viewer-close" aria-label="Закрыть">
        <span aria-hidden="true">✕</span>
      </button>
      {isVideo(item) ? (
        <video controls src={url} className="gallery-viewer-media" onClick={(event) => event.stopPropagation()} />
      ) : (
        <img alt={item.fileName ?? ''} src={url} className="gallery-viewer-media" onClick={(event) => event.stopPropagation()} />
      )}
      <a
        href={url}
        download={item.fileName ? downloadName(item.fileName) : 'media'}
        onClick={saveBase64OnClick(item.fileName ? downloadName(item.fileName) : 'media', item.mimeType, item.data)}
      >
        ⬇ Скачать
      </a>
    </div>
  );
}

export function MediaGallery({ messages, texts, onClose }: MediaGalleryProps) {
  // Collected once per opening: what loads later shows at the next one.
  const [groups] = useState(() => collectGallery(messages, texts));
  const [tab, setTab] = useState<Tab>('media');
  const [viewed, setViewed] = useState<GalleryItem | null>(null);

  const tabs: [Tab, string, number][] = [
    ['media', 'Медиа', groups.media.length],
    ['files', 'Файлы', groups.files.length],
    ['voice', 'Голосовые', groups.voice.length],
  ];

  let body;
  if (tab === 'media') {
    body =
      groups.media.length === 0 ? (
        <div className="gallery-empty">Нет медиафайлов</div>
      ) : (
        <div className="gallery-grid">
          {groups.media.map((item) => (
            <button key={item.messageId} type="button" className="gallery-tile" onClick={() => setViewed(item)}>
              {isVideo(item) ? (
                <div className="gallery-tile-file">
                  <span className="gallery-tile-icon">▶</span>
                  <span className="gallery-tile-name">видео</span>
                </div>
              ) : (
                <img alt="" src={urlOf(item)} className="gallery-tile-picture" />
              )}
              <span className="gallery-tile-caption">{itemDate(item.timestamp)}</span>
            </button>
          ))}
        </div>
      );
  } else if (tab === 'files') {
    body =
      groups.files.length === 0 ? (
        <div className="gallery-empty">Нет файлов</div>
      ) : (
        groups.files.map((item) => (
          <a
            key={item.messageId}
            className="gallery-file"
            href={urlOf(item)}
            download={item.fileName ? downloadName(item.fileName) : 'file'}
            onClick={saveBase64OnClick(item.fileName ? downloadName(item.fileName) : 'file', item.mimeType, item.data)}
          >
            <span className="gallery-file-icon">📎</span>
            <span className="gallery-file-text">
              <div className="gallery-file-name">{item.fileName || 'Файл'}</div>
              <div className="gallery-file-size">
                {fileSize(item.data)} · {itemDate(item.timestamp)}
              </div>
            </span>
          </a>
        ))
      );
  } else {
    body =
      groups.voice.length === 0 ? (
        <div className="gallery-empty">Нет голосовых сообщений</div>
      ) : (
        groups.voice.map((item) => (
          <div key={item.messageId} className="gallery-voice">
            <span>🎤</span>
            <audio controls src={urlOf(item)} className="gallery-voice-player" />
            <span className="gallery-voice-date">{itemDate(item.timestamp)}</span>
          </div>
        ))
      );
  }

  return (
    <>
      <Modal onClose={onClose} label="Медиагалерея" backdropClassName="gallery-backdrop" className="media-gallery">
        <div className="gallery-head">
          <b>Медиагалерея</b>
          <button type="button" className="chat-icon-button" title="Закрыть" onClick={onClose} aria-label="Закрыть">
            <span aria-hidden="true">✕</span>
          </button>
        </div>
        <div className="gallery-tabs">
          {tabs.map(([name, label, count]) => (
            <button
              key={name}
              type="button"
              className={tab === name ? 'gallery-tab shown' : 'gallery-tab'}
              onClick={() => setTab(name)}
            >
              {label} ({count})
            </button>
          ))}
        </div>
        <div className="gallery-body">{body}</div>
      </Modal>
      {viewed ? <Viewer item={viewed} onClose={() => setViewed(null)} /> : null}
    </>
  );
}
