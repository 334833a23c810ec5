// The files pane's pure rules: the upload limit, sizes, icons, the search and
// who may delete.
import type { OrgFile } from '../native/orgRecords';

// 100 MiB; a file of exactly this size is sent.
export const MAX_UPLOAD_BYTES = 100 * 1024 * 1024;
export const TOO_LARGE = 'Файл слишком большой (максимум 100 МБ)';
export const FALLBACK_UPLOAD_TYPE = 'application/octet-stream';

const SIZE_UNITS: ReadonlyArray<{ below: number; divisor: number; unit: string }> = [
  { below: 1024 ** 2, divisor: 1024, unit: 'КБ' },
  { below: 1024 ** 3, divisor: 1024 ** 2, unit: 'МБ' },
];

export function formatFileSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} Б`;
  const step = SIZE_UNITS.find((entry) => bytes < entry.below);
  if (step) return `${(bytes / step.divisor).toFixed(1)} ${step.unit}`;
  return `${(bytes / 1024 ** 3).toFixed(1)} ГБ`;
}

// The first rule that matches the type wins.
const ICON_RULES: ReadonlyArray<{ matches(type: string): boolean; icon: string }> = [
  { matches: (type) => type.startsWith('image/'), icon: '🖼' },
  { matches: (type) => type.startsWith('video/'), icon: '🎬' },
  { matches: (type) => type.startsWith('audio/'), icon: '🎵' },
  { matches: (type) => type.includes('pdf'), icon: '📄' },
  { matches: (type) => ['zip', 'rar', '7z'].some((word) => type.includes(word)), icon: '📦' },
  { matches: (type) => type.includes('word') || type.includes('document'), icon: '📝' },
  { matches: (type) => type.includes('sheet') || type.includes('excel'), icon: '📊' },
  { matches: (type) => type.includes('presentation') || type.includes('powerpoint'), icon: '📋' },
  { matches: (type) => type.startsWith('text/'), icon: '📃' },
];

export function fileIcon(mimeType: string): string {
  return ICON_RULES.find((rule) => rule.matches(mimeType))?.icon ?? '📎';
}

export function visibleFiles(files: readonly OrgFile[], search: string): OrgFile[] {
  const wanted = search.trim().toLowerCase();
  return wanted ? files.filter((file) => file.original_name.toLowerCase().includes(wanted)) : [...files];
}

export function mayDeleteFile(file: Pick<OrgFile, 'uploader_pk'>, myKey: string, myRole: string): boolean {
  return file.uploader_pk === myKey || myRole === 'owner' || myRole === 'admin';
}

// Only a web address is ever followed: the record's `url` comes from the service.
export function isWebAddress(url: string): boolean {
  try {
    const { protocol } = new URL(url);
    return protocol === 'http:' || protocol === 'https:';
  } catch {
    return false;
  }
}

export const uploadDateText = (createdAt: string) => {
  const date = new Date(createdAt);
  return Number.isNaN(date.getTime())
    ? ''
    : date.toLocaleDateString('ru-RU', { day: '2-digit', month: 'short', year: 'numeric' });
};
