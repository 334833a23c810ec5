// File, picture and voice messages carry a file record as their text. Records
// come from peers, so their names and types are checked before use.
import type { FileRecord } from '../native/records';

const FALLBACK_MIME = 'application/octet-stream';
const MIME_TOKEN = /^[a-z0-9][a-z0-9!#$&^_.+-]*\/[a-z0-9][a-z0-9!#$&^_.+-]*$/;
export const MAX_DOWNLOAD_NAME = 120;

// The members of the JSON object the text holds; null for anything else.
export function parseJsonObject(text: string): Record<string, unknown> | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  return value as Record<string, unknown>;
}

export function parseFileRecord(text: string): FileRecord | null {
  const record = parseJsonObject(text);
  if (!record) return null;
  const field = (name: string) => (typeof record[name] === 'string' ? (record[name] as string) : '');
  return { file_name: field('file_name'), mime_type: field('mime_type'), data: field('data') };
}

// The type without parameters, when it is a well-formed type/subtype token.
export function safeMimeType(mimeType: string): string {
  const essence = mimeType.split(';', 1)[0].trim().toLowerCase();
  return MIME_TOKEN.test(essence) ? essence : FALLBACK_MIME;
}

export const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;

export function fileDataUrl(record: FileRecord): string | null {
  if (!record.data || !BASE64.test(record.data)) return null;
  return `data:${safeMimeType(record.mime_type)};base64,${record.data}`;
}

// The base name only, without leading dots or control characters, and capped in
// length with its extension kept.
export function downloadName(fileName: string): string {
  const base = (fileName.split(/[/\\]/).pop() ?? '')
    .replace(/[\u0000-\u001f\u007f]/g, '')
    .replace(/^[.\s]+/, '')
    .trim();
  if (!base) return 'file';
  const characters = [...base];
  if (characters.length <= MAX_DOWNLOAD_NAME) return base;
  const dot = base.lastIndexOf('.');
  const extension = dot > 0 ? [...base.slice(dot)] : [];
  if (extension.length > 16) return characters.slice(0, MAX_DOWNLOAD_NAME).join('');
  return characters.slice(0, MAX_DOWNLOAD_NAME - extension.length).join('') + extension.join('');
}
