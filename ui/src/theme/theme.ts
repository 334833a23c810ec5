// Which colours the page uses: the theme, skin and contrast attributes of the
// root element and its zoom. The early script in index.html has already set
// data-theme from lumora_theme before this runs.
import { getSettings } from '../native/commands';
import type { ThemeSetting } from '../native/records';
import { readLocal, writeLocal } from '../prefs/localPrefs';
import { skinAttribute } from './skins';

export type AppliedTheme = 'dark' | 'light';

export const THEME_KEY = 'lumora_theme';
export const SCALE_KEY = 'uiScale';
export const CONTRAST_KEY = 'highContrast';

const DARK_QUERY = '(prefers-color-scheme: dark)';

const root = () => document.documentElement;

// The theme setting in force, once known; the system's changes are followed only
// while it is "system".
let themeSetting: ThemeSetting | null = null;

function systemPrefersDark(): MediaQueryList | null {
  try {
    return window.matchMedia(DARK_QUERY);
  } catch {
    return null;
  }
}

export function systemTheme(): AppliedTheme {
  return systemPrefersDark()?.matches ? 'dark' : 'light';
}

function setThemeAttribute(theme: AppliedTheme): void {
  root().setAttribute('data-theme', theme);
}

// Applies a theme setting at once ("system" means the system's current choice)
// and answers the theme drawn.
export function applyThemeSetting(setting: string): AppliedTheme {
  themeSetting = setting === 'dark' || setting === 'light' ? setting : 'system';
  const theme = themeSetting === 'system' ? systemTheme() : themeSetting;
  setThemeAttribute(theme);
  return theme;
}

export function applySkin(skin: string): void {
  const attribute = skinAttribute(skin);
  if (attribute) root().setAttribute('data-theme-skin', attribute);
  else root().removeAttribute('data-theme-skin');
}

export function applyScale(percent: string | null): void {
  if (percent === null) return;
  const value = Number(percent);
  if (percent.trim() === '' || !Number.isFinite(value) || value <= 0) return;
  root().style.setProperty('zoom', `${value}%`);
}

export function applyHighContrast(enabled: boolean): void {
  if (enabled) root().setAttribute('data-contrast', 'high');
  else root().removeAttribute('data-contrast');
}

// The settings page's scale and contrast choices take effect and persist at once.
export function chooseScale(percent: string): void {
  applyScale(percent);
  writeLocal(SCALE_KEY, percent);
}

export function chooseHighContrast(enabled: boolean): void {
  applyHighContrast(enabled);
  writeLocal(CONTRAST_KEY, enabled ? 'true' : 'false');
}

function applyStoredViewPreferences(): void {
  applyScale(readLocal(SCALE_KEY));
  if (readLocal(CONTRAST_KEY) === 'true') applyHighContrast(true);
}

// The decision at the start of the UI in every window.
export async function applyThemeAtStart(): Promise<void> {
  applyStoredViewPreferences();
  // With a stored theme the early script already drew the right one; resetting
  // it from the system first would flash the wrong theme until the answer.
  if (readLocal(THEME_KEY) === null) setThemeAttribute(systemTheme());
  let settings;
  try {
    settings = await getSettings();
  } catch {
    return;
  }
  writeLocal(THEME_KEY, applyThemeSetting(settings.theme ?? 'system'));
  applySkin(settings.theme_skin ?? 'terminal');
}

// Follows the system's colour scheme while the theme setting is "system";
// answers the function that stops following.
export function followSystemTheme(): () => void {
  const query = systemPrefersDark();
  if (!query) return () => {};
  const onChange = (event: MediaQueryListEvent) => {
    if (themeSetting !== 'system') return;
    const theme: AppliedTheme = event.matches ? 'dark' : 'light';
    setThemeAttribute(theme);
    // So that the next start paints its first frame in this theme.
    writeLocal(THEME_KEY, theme);
  };
  query.addEventListener('change', onChange);
  return () => query.removeEventListener('change', onChange);
}
