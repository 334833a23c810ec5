// The pictures, videos, files and voice notes among the loaded messages of a chat.
import { parseFileRecord } from '../kit/fileRecord';
import type { StoredMessage } from '../native/records';
import { isDeleted } from '../store/displayText';

export interface GalleryItem {
  messageId: number;
  mimeType: string;
  data: string;
  fileName?: string;
  timestamp: number;
}

export interface GalleryGroups {
  media: GalleryItem[];
  voice: GalleryItem[];
  files: GalleryItem[];
}

const FILE_TYPES = new Set(['file', 'image', 'audio']);
const FALLBACK_MIME = 'application/octet-stream';

function itemOf(message: StoredMessage, text: string): GalleryItem | null {
  const record = parseFileRecord(text);
  if (!record?.data) return null;
  return {
    messageId: message.id,
    mimeType: record.mime_type || FALLBACK_MIME,
    data: record.data,
    fileName: record.file_name || undefined,
    timestamp: message.timestamp,
  };
}

export function collectGallery(messages: readonly StoredMessage[], texts: Readonly<Record<number, string>>): GalleryGroups {
  const groups: GalleryGroups = { media: [], voice: [], files: [] };
  for (const message of messages) {
    if (isDeleted(message)) continue;
    const text = texts[message.id] ?? message.plaintext ?? '';
    if (!text || !FILE_TYPES.has(message.content_type)) continue;
    const item = itemOf(message, text);
    if (!item) continue;
    if (item.mimeType.startsWith('image/') || item.mimeType.startsWith('video/')) groups.media.push(item);
    else if (item.mimeType.startsWith('audio/')) groups.voice.push(item);
    else groups.files.push(item);
  }
  return groups;
}

// The size the base64 text stands for.
export function fileSize(base64: string): string {
  const bytes = Math.floor((base64.length * 3) / 4);
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

export const itemDate = (timestampSeconds: number) =>
  new Date(timestampSeconds * 1000).toLocaleDateString('ru-RU', { day: 'numeric', month: 'short', year: 'numeric' });
