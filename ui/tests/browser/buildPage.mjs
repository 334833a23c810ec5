// The page as the browser tests serve it: `node tests/browser/buildPage.mjs <folder>`
// builds it once for several runs of run.mjs (given as LUMORA_BROWSER_BUILD).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const uiRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
// The store whose sticker pictures received messages may show, as the build is told.
const STORE_ORIGIN = 'https://store.example';

export function buildPage(folder) {
  const build = spawnSync(
    process.execPath,
    ['node_modules/vite/bin/vite.js', 'build', '--logLevel', 'warn', '--outDir', resolve(folder), '--emptyOutDir'],
    {
      cwd: uiRoot,
      stdio: 'inherit',
      env: { ...process.env, VITE_LUMORA_STORE_ORIGIN: STORE_ORIGIN },
    },
  );
  assert.equal(build.status, 0, 'vite build failed');
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  assert.ok(process.argv[2], 'usage: buildPage.mjs <folder>');
  buildPage(process.argv[2]);
}
