import { readLocal, writeLocal } from '../prefs/localPrefs';

export const COLLAPSED_FOLDERS_KEY = 'sidebar_folders_collapsed';

export function readCollapsedFolders(): ReadonlySet<string> {
  try {
    const parsed: unknown = JSON.parse(readLocal(COLLAPSED_FOLDERS_KEY) ?? '[]');
    if (Array.isArray(parsed)) return new Set(parsed.filter((name): name is string => typeof name === 'string'));
  } catch {
    // Unreadable text starts with every folder open.
  }
  return new Set();
}

export function toggledFolders(collapsed: ReadonlySet<string>, id: string): ReadonlySet<string> {
  const next = new Set(collapsed);
  if (!next.delete(id)) next.add(id);
  writeLocal(COLLAPSED_FOLDERS_KEY, JSON.stringify([...next]));
  return next;
}
