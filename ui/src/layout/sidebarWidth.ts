import { readLocal, writeLocal } from '../prefs/localPrefs';

export const SIDEBAR_WIDTH_KEY = 'sidebarWidth';
export const DEFAULT_SIDEBAR_WIDTH = 260;
export const MIN_SIDEBAR_WIDTH = 180;
export const MAX_SIDEBAR_WIDTH = 420;

export const clampSidebarWidth = (width: number) => Math.min(MAX_SIDEBAR_WIDTH, Math.max(MIN_SIDEBAR_WIDTH, width));

export function storedSidebarWidth(): number {
  const stored = Number.parseInt(readLocal(SIDEBAR_WIDTH_KEY) ?? '', 10);
  return Number.isNaN(stored) ? DEFAULT_SIDEBAR_WIDTH : clampSidebarWidth(stored);
}

export const saveSidebarWidth = (width: number) => writeLocal(SIDEBAR_WIDTH_KEY, String(width));
