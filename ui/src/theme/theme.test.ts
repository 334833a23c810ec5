import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { deferred, installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { settings } from '../test/fixtures';
import { applyThemeAtStart, applyThemeSetting, chooseHighContrast, chooseScale, followSystemTheme } from './theme';

const root = document.documentElement;

// A system colour scheme that the test can switch.
function fakeSystemScheme(dark: boolean) {
  const listeners = new Set<(event: { matches: boolean }) => void>();
  window.matchMedia = ((query: string) => ({
    media: query,
    get matches() {
      return dark;
    },
    addEventListener: (_: string, listener: (event: { matches: boolean }) => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: (event: { matches: boolean }) => void) => listeners.delete(listener),
  })) as unknown as typeof window.matchMedia;
  return {
    switchTo(next: boolean) {
      dark = next;
      for (const listener of listeners) listener({ matches: next });
    },
  };
}

let bridge: FakeBridge;

beforeEach(() => {
  localStorage.clear();
  for (const name of ['data-theme', 'data-theme-skin', 'data-contrast', 'style']) root.removeAttribute(name);
  bridge = installFakeBridge();
});

describe('theme at start', () => {
  it.each([
    // stored theme, system dark, setting, expected attribute and stored value
    [null, true, 'dark', 'dark'],
    [null, true, 'light', 'light'],
    [null, false, 'system', 'light'],
    ['light', true, 'system', 'dark'],
    ['dark', false, 'light', 'light'],
    ['dark', false, 'nonsense', 'light'],
  ])('stored %j, system dark %j, setting %j: %j', async (stored, systemDark, theme, expected) => {
    if (stored) localStorage.setItem('lumora_theme', stored);
    fakeSystemScheme(systemDark);
    bridge.answer('get_settings', settings({ theme: theme as never }));
    await applyThemeAtStart();
    expect(root.getAttribute('data-theme')).toBe(expected);
    expect(localStorage.getItem('lumora_theme')).toBe(expected);
  });

  it('keeps the early script theme until the settings answer when a theme is stored', async () => {
    localStorage.setItem('lumora_theme', 'dark');
    root.setAttribute('data-theme', 'dark');
    fakeSystemScheme(false);
    const answer = deferred<unknown>();
    bridge.answer('get_settings', () => answer.promise);
    const start = applyThemeAtStart();
    await settle();
    expect(root.getAttribute('data-theme')).toBe('dark');
    answer.resolve(settings({ theme: 'dark' }));
    await start;
    expect(root.getAttribute('data-theme')).toBe('dark');
  });

  it('follows the system at once when no theme is stored', async () => {
    root.setAttribute('data-theme', 'light');
    fakeSystemScheme(true);
    const answer = deferred<unknown>();
    bridge.answer('get_settings', () => answer.promise);
    const start = applyThemeAtStart();
    expect(root.getAttribute('data-theme')).toBe('dark');
    answer.resolve(settings({ theme: 'light' }));
    await start;
    expect(root.getAttribute('data-theme')).toBe('light');
  });

  it('leaves theme and skin as they are when the settings fail', async () => {
    localStorage.setItem('lumora_theme', 'light');
    root.setAttribute('data-theme', 'light');
    root.setAttribute('data-theme-skin', 'amber');
    fakeSystemScheme(true);
    bridge.fail('get_settings', 'database is locked');
    await applyThemeAtStart();
    expect(root.getAttribute('data-theme')).toBe('light');
    expect(root.getAttribute('data-theme-skin')).toBe('amber');
    expect(localStorage.getItem('lumora_theme')).toBe('light');
  });

  it.each([
    ['matrix', 'matrix'],
    ['icq', 'icq'],
    ['terminal', null],
    ['unknown', null],
  ])('skin %j sets the skin attribute %j', async (skin, attribute) => {
    root.setAttribute('data-theme-skin', 'purple');
    fakeSystemScheme(true);
    bridge.answer('get_settings', settings({ theme_skin: skin as never }));
    await applyThemeAtStart();
    expect(root.getAttribute('data-theme-skin')).toBe(attribute);
  });

  it.each([
    ['150', 'true', '150%', 'high'],
    ['abc', 'false', '', null],
    [null, null, '', null],
  ])('scale %j and contrast %j from local storage', async (scale, contrast, zoom, attribute) => {
    if (scale !== null) localStorage.setItem('uiScale', scale);
    if (contrast !== null) localStorage.setItem('highContrast', contrast);
    fakeSystemScheme(true);
    bridge.fail('get_settings', 'no database');
    await applyThemeAtStart();
    expect(root.style.getPropertyValue('zoom')).toBe(zoom);
    expect(root.getAttribute('data-contrast')).toBe(attribute);
  });
});

describe('following the system', () => {
  let stop: () => void;
  afterEach(() => stop());

  it('follows while the setting is "system" and remembers the theme for the next start', () => {
    const system = fakeSystemScheme(true);
    stop = followSystemTheme();
    applyThemeSetting('system');
    system.switchTo(false);
    expect(root.getAttribute('data-theme')).toBe('light');
    expect(localStorage.getItem('lumora_theme')).toBe('light');
  });

  it('stays on a chosen theme when the system switches', () => {
    const system = fakeSystemScheme(true);
    stop = followSystemTheme();
    applyThemeSetting('dark');
    system.switchTo(false);
    expect(root.getAttribute('data-theme')).toBe('dark');
  });

  it('stops following once removed', () => {
    const system = fakeSystemScheme(true);
    stop = followSystemTheme();
    applyThemeSetting('system');
    stop();
    system.switchTo(false);
    expect(root.getAttribute('data-theme')).toBe('dark');
  });
});

describe('settings page choices', () => {
  it('applies and stores scale and high contrast at once', () => {
    chooseScale('125');
    chooseHighContrast(true);
    expect(root.style.getPropertyValue('zoom')).toBe('125%');
    expect(root.getAttribute('data-contrast')).toBe('high');
    expect(localStorage.getItem('uiScale')).toBe('125');
    chooseHighContrast(false);
    expect(root.hasAttribute('data-contrast')).toBe(false);
    expect(localStorage.getItem('highContrast')).toBe('false');
  });
});
