// The pictures, videos, files and voice notes of the open chat's loaded
// messages, by kind, with a full-window viewer. Downloads go through the safe
// data address and file name of the message bubbles.
import { useState } from 'react';
import { Modal } from '../kit/Modal';
import { downloadName, fileDataUrl, safeMimeType } from '../kit/fileRecord';
import type { StoredMessage } from '../native/records';
import { collectGallery, fileSize, itemDate, type GalleryItem } from './galleryItems';

type Tab = 'media' | 'files' | 'voice';

const urlOf = (item: GalleryItem) =>
  fileDataUrl({ file_name: item.fileName ?? '', mime_type: item.mimeType, data: item.data }) ?? undefined;
const isVideo = (item: GalleryItem) => safeMimeType(item.mimeType).startsWith('video/');
const emptyNote = { textAlign: 'center', color: 'var(--text-muted)', padding: 24 } as const;

export interface MediaGalleryProps {
  messages: readonly StoredMessage[];
  texts: Readonly<Record<number, string>>;
  onClose(): void;
}

function Viewer({ item, onClose }: { item: GalleryItem; onClose(): void }) {
  const url = urlOf(item);
  const fitted = { maxWidth: '90vw', maxHeight: '80vh', objectFit: 'contain', borderRadius: 6 } as const;
  return (
    <div
      className="gallery-viewer"
      onClick={onClose}
      style={{
        position: 'fixed',
        inset: 0,
        zIndex: 9500,
        background: 'rgba(0,0,0,0.92)',
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        gap: 12,
        cursor: 'zoom-out',
      }}
    >
      <button
        type="button"
        title="Закрыть"
        onClick={onClose}
        style={{ position: 'absolute', top: 16, right: 20, width: 40, height: 40, borderRadius: '50%' }}
      >
        ✕
      </button>
      {isVideo(item) ? (
        <video controls src={url} style={fitted} onClick={(event) => event.stopPropagation()} />
      ) : (
        <img alt={item.fileName ?? ''} src={url} style={fitted} onClick={(event) => event.stopPropagation()} />
      )}
      <a href={url} download={item.fileName ? downloadName(item.fileName) : 'media'} onClick={(event) => event.stopPropagation()}>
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
        <div style={emptyNote}>Нет медиафайлов</div>
      ) : (
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 4 }}>
          {groups.media.map((item) => (
            <button
              key={item.messageId}
              type="button"
              className="gallery-tile"
              onClick={() => setViewed(item)}
              style={{ position: 'relative', aspectRatio: '1', padding: 0, borderRadius: 6, overflow: 'hidden', border: 'none' }}
            >
              {isVideo(item) ? (
                <div
                  style={{
                    display: 'flex',
                    flexDirection: 'column',
                    alignItems: 'center',
                    justifyContent: 'center',
                    height: '100%',
                  }}
                >
                  <span style={{ fontSize: 28 }}>▶</span>
                  <span style={{ fontSize: 10, color: 'var(--text-muted)' }}>видео</span>
                </div>
              ) : (
                <img alt="" src={urlOf(item)} style={{ width: '100%', height: '100%', objectFit: 'cover' }} />
              )}
              <span
                style={{
                  position: 'absolute',
                  left: 0,
                  right: 0,
                  bottom: 0,
                  fontSize: 9,
                  color: '#fff',
                  background: 'rgba(0,0,0,0.5)',
                }}
              >
                {itemDate(item.timestamp)}
              </span>
            </button>
          ))}
        </div>
      );
  } else if (tab === 'files') {
    body =
      groups.files.length === 0 ? (
        <div style={emptyNote}>Нет файлов</div>
      ) : (
        groups.files.map((item) => (
          <a
            key={item.messageId}
            className="gallery-file"
            href={urlOf(item)}
            download={item.fileName ? downloadName(item.fileName) : 'file'}
            style={{ display: 'flex', alignItems: 'center', gap: 10, padding: 8, color: 'inherit', textDecoration: 'none' }}
          >
            <span style={{ fontSize: 24 }}>📎</span>
            <span style={{ minWidth: 0 }}>
              <div style={{ fontWeight: 700, fontSize: 13, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
                {item.fileName || 'Файл'}
              </div>
              <div style={{ fontSize: 11, color: 'var(--text-muted)' }}>
                {fileSize(item.data)} · {itemDate(item.timestamp)}
              </div>
            </span>
          </a>
        ))
      );
  } else {
    body =
      groups.voice.length === 0 ? (
        <div style={emptyNote}>Нет голосовых сообщений</div>
      ) : (
        groups.voice.map((item) => (
          <div
            key={item.messageId}
            className="gallery-voice"
            style={{ display: 'flex', alignItems: 'center', gap: 8, padding: 6 }}
          >
            <span>🎤</span>
            <audio controls src={urlOf(item)} style={{ flex: 1, height: 32 }} />
            <span style={{ fontSize: 11, color: 'var(--text-muted)' }}>{itemDate(item.timestamp)}</span>
          </div>
        ))
      );
  }

  return (
    <>
      <Modal
        onClose={onClose}
        backdropClassName="gallery-backdrop"
        className="media-gallery"
        style={{
          width: 480,
          maxHeight: '80vh',
          borderRadius: 12,
          overflow: 'hidden',
          display: 'flex',
          flexDirection: 'column',
          background: 'var(--bg-primary)',
          border: '1px solid var(--border)',
        }}
      >
        <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', padding: '10px 14px' }}>
          <b>Медиагалерея</b>
          <button type="button" className="chat-icon-button" title="Закрыть" onClick={onClose}>
            ✕
          </button>
        </div>
        <div style={{ display: 'flex' }}>
          {tabs.map(([name, label, count]) => (
            <button
              key={name}
              type="button"
              className="gallery-tab"
              onClick={() => setTab(name)}
              style={{
                flex: 1,
                color: tab === name ? 'var(--accent)' : undefined,
                borderBottom: tab === name ? '2px solid var(--accent)' : '2px solid transparent',
              }}
            >
              {label} ({count})
            </button>
          ))}
        </div>
        <div style={{ overflowY: 'auto', padding: 12 }}>{body}</div>
      </Modal>
      {viewed ? <Viewer item={viewed} onClose={() => setViewed(null)} /> : null}
    </>
  );
}
