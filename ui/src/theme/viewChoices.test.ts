import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { announceViewChoice, applyViewChoice, followViewChoices } from './viewChoices';

const root = document.documentElement;
let stops: Array<() => void> = [];

beforeEach(() => {
  for (const name of ['data-theme', 'data-theme-skin', 'data-contrast', 'style']) root.removeAttribute(name);
  window.matchMedia = ((query: string) => ({
    media: query,
    matches: true, // this window's system prefers dark
    addEventListener() {},
    removeEventListener() {},
  })) as unknown as typeof window.matchMedia;
});

afterEach(() => {
  stops.forEach((stop) => stop());
  stops = [];
});

// Resolves once the channel has delivered what was posted before it.
const delivered = () => new Promise((resolve) => setTimeout(resolve, 50));

describe('view choices across windows', () => {
  it('applies in a following window what another window chose, with its own system preference', async () => {
    stops.push(followViewChoices());
    announceViewChoice({ theme: 'light' });
    await delivered();
    expect(root.getAttribute('data-theme')).toBe('light');
    announceViewChoice({ theme: 'system', skin: 'matrix' });
    await delivered();
    expect(root.getAttribute('data-theme')).toBe('dark');
    expect(root.getAttribute('data-theme-skin')).toBe('matrix');
    announceViewChoice({ scale: '150', highContrast: true });
    await delivered();
    expect(root.style.getPropertyValue('zoom')).toBe('150%');
    expect(root.getAttribute('data-contrast')).toBe('high');
  });

  it('stops following once told to', async () => {
    const stop = followViewChoices();
    stop();
    announceViewChoice({ theme: 'light' });
    await delivered();
    expect(root.getAttribute('data-theme')).toBeNull();
  });

  it.each([
    ['not an object', 'dark'],
    ['an unknown theme', { theme: 'purple' }],
    ['members of the wrong type', { theme: 1, skin: ['amber'], scale: 150, highContrast: 'true' }],
  ])('ignores %s', (_, data) => {
    applyViewChoice(data);
    for (const name of ['data-theme', 'data-theme-skin', 'data-contrast', 'style']) expect(root.getAttribute(name)).toBeNull();
  });
});
