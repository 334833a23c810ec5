// Every dialog of the page is the kit's: a view that draws `role="dialog"` itself
// takes no focus, keeps no Tab and gives nothing back.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';

const SOURCE = join(__dirname, '..');
// The call overlay and the meeting window are windows of their own over the page, not dialogs of it.
const OWN_LAYERS = new Set(['calls/CallOverlay.tsx', 'meetings/MeetingWindow.tsx']);

function viewFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return viewFiles(path);
    return entry.name.endsWith('.tsx') && !entry.name.endsWith('.test.tsx') ? [path] : [];
  });
}

describe('dialogs', () => {
  it('are drawn by the kit alone', () => {
    const handRolled = viewFiles(SOURCE)
      .map((path) => relative(SOURCE, path))
      .filter((path) => !path.startsWith('kit/') && !OWN_LAYERS.has(path))
      .filter((path) => /role=["{']+(alert)?dialog/.test(readFileSync(join(SOURCE, path), 'utf8')));
    expect(handRolled).toEqual([]);
  });
});
