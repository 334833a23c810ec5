// A look chosen in one window (theme, skin, contrast, scale) reaches every other
// window of the program at once. The windows share no store, only the page's
// origin, so a channel of that origin carries each choice as it is made; each
// window applies it with its own rules ("system" is its own system preference).
import type { ThemeSetting } from '../native/records';
import { applyHighContrast, applyScale, applySkin, applyThemeSetting } from './theme';

const CHANNEL = 'lumora-view-choices';
const THEME_SETTINGS: readonly string[] = ['system', 'light', 'dark'] satisfies ThemeSetting[];

export interface ViewChoice {
  theme?: ThemeSetting;
  skin?: string;
  scale?: string;
  highContrast?: boolean;
}

let sender: BroadcastChannel | null = null;

export function announceViewChoice(choice: ViewChoice): void {
  try {
    sender ??= new BroadcastChannel(CHANNEL);
    sender.postMessage(choice);
  } catch {
    // Without the channel only this window shows the choice, as before.
  }
}

const member = (data: object, key: string): unknown => (data as Record<string, unknown>)[key];

// What another window sent is checked member by member before it is applied.
export function applyViewChoice(data: unknown): void {
  if (typeof data !== 'object' || data === null) return;
  const theme = member(data, 'theme');
  const skin = member(data, 'skin');
  const scale = member(data, 'scale');
  const highContrast = member(data, 'highContrast');
  if (typeof theme === 'string' && THEME_SETTINGS.includes(theme)) applyThemeSetting(theme);
  if (typeof skin === 'string') applySkin(skin);
  if (typeof scale === 'string') applyScale(scale);
  if (typeof highContrast === 'boolean') applyHighContrast(highContrast);
}

// Applies the choices other windows announce; answers the function that stops.
export function followViewChoices(): () => void {
  let channel: BroadcastChannel;
  try {
    channel = new BroadcastChannel(CHANNEL);
  } catch {
    return () => {};
  }
  channel.onmessage = (event: MessageEvent<unknown>) => applyViewChoice(event.data);
  return () => channel.close();
}
