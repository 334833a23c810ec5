// Browser tests of the built UI: Chromium loads the page from a loopback server
// with the shell's content-security policy, and a stand-in bridge sits where the
// shell's bridge is, so the page's own bridge client runs as in the real window.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { installStandInBridge } from '../support/standin-bridge.js';
import { buildPage } from './buildPage.mjs';
import { serveBuild } from './staticServer.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const screenshots = process.env.LUMORA_SCREENSHOT_DIR ?? join(tmpdir(), 'lumora-ui-screenshots');

const baseFixtures = {
  get_identity: { result: { nickname: 'Медведь', public_key: 'BearKey111', has_identity: true } },
  get_settings: { result: { theme: 'system', theme_skin: 'terminal', notify_sounds: true, status: 'online', avatar_data: '' } },
  get_contacts: { result: [] },
  get_chats: {
    result: [
      {
        id: 7,
        chat_type: 'direct',
        peer_key: 'Peer7',
        group_id: null,
        created_at: 1,
        last_message: null,
        last_message_time: null,
        unread_count: 2,
        group_name: null,
      },
    ],
  },
  get_contact_requests: { result: [] },
  server_status: { result: { connected: true, authenticated: true, public_key: 'BearKey111' } },
  set_status: { result: null },
  get_draft: { result: '' },
  save_draft: { result: null },
  get_remembered_email: { result: null },
  save_remembered_email: { result: null },
  'plugin:window|minimize': { result: null },
  'plugin:notification|notify': { result: null },
};

// Answers from the fixtures; a fixture with delayMs answers late, and one with
// cases answers the first case whose args the invocation's arguments hold. A
// test changes an answer later through window.__fixtures.
function fixtureAnswer(fixtures) {
  window.__fixtures = fixtures;
  return (cmd, args) => {
    let fixture = fixtures[cmd];
    const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
    const hit = fixture?.cases?.find((c) => Object.entries(c.args).every(([key, value]) => same(args?.[key], value)));
    if (hit) fixture = hit;
    if (!fixture || !fixture.delayMs) return fixture;
    return new Promise((resolve) => setTimeout(() => resolve(fixture), fixture.delayMs));
  };
}

// Records what the page must never see: policy violations and every value the
// theme attribute takes from the first script on.
function recordPageHealth() {
  window.__violations = [];
  document.addEventListener('securitypolicyviolation', (event) =>
    window.__violations.push(`${event.violatedDirective} ${event.blockedURI}`),
  );
  window.__themes = [];
  // The init script runs before the root element exists, so the whole document is watched.
  new MutationObserver((mutations) => {
    for (const mutation of mutations) {
      if (mutation.target === document.documentElement) window.__themes.push(mutation.target.getAttribute('data-theme'));
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-theme'] });
}

// The suites that send media between pages through Chromium's fake devices need
// the processor to themselves on a small machine, so CTest runs them apart:
// LUMORA_BROWSER_PART is `media` for them alone, `views` for the rest (with the
// shell's own suites below), and unset for all.
const MEDIA_SUITES = new Set(['calls.browser.mjs', 'meetings.browser.mjs']);
const part = process.env.LUMORA_BROWSER_PART ?? 'all';
assert.ok(['all', 'media', 'views'].includes(part), `unknown LUMORA_BROWSER_PART ${part}`);
const inPart = (name) => part === 'all' || (part === 'media') === MEDIA_SUITES.has(name);

// The views' own browser tests live beside this file as *.browser.mjs; each
// exports a function that registers its suites with the helpers below.
const viewSuites = await Promise.all(
  readdirSync(here)
    .filter((name) => name.endsWith('.browser.mjs') && inPart(name))
    .sort()
    .map(async (name) => (await import(join(here, name))).default),
);

let browser;
let server;
let buildDir;

// `origin` serves another build than the page's (a test's own harness page),
// whose first drawn element is `ready`; `timezoneId` sets the page's zone.
async function openPage({
  colorScheme = 'dark',
  fixtures = {},
  storage = {},
  path = '/',
  origin,
  ready = '.title-bar',
  viewport = { width: 900, height: 600 },
  deviceScaleFactor = 1,
  timezoneId,
} = {}) {
  const context = await browser.newContext({ colorScheme, viewport, deviceScaleFactor, timezoneId });
  const answers = { ...baseFixtures, ...fixtures };
  await context.addInitScript({
    content: `(${installStandInBridge})(window, (${fixtureAnswer})(${JSON.stringify(answers)}));
      (${recordPageHealth})();
      for (const [key, value] of Object.entries(${JSON.stringify(storage)})) localStorage.setItem(key, value);`,
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto((origin ?? server.url) + path);
  await page.waitForSelector(ready);
  return { page, errors, context };
}

const calls = (page, cmd) => page.evaluate((name) => window.__bridgeCalls.filter((c) => c.cmd === name), cmd);

async function expectHealthy(page, errors) {
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  assert.deepEqual(errors, []);
}

// Dispatches a native event and waits inside the page for an element matching
// the selector that holds the text, clicking it when asked. A toast lives five
// seconds, which a loaded machine can outlast between two polls from outside.
const dispatchUntilShown = (page, { event, payload, selector, text, click = false }) =>
  page.evaluate(
    (wanted) =>
      new Promise((resolve, reject) => {
        // As long as Playwright's own waits, so a missing element fails its test by name.
        const timeout = setTimeout(() => {
          observer.disconnect();
          reject(new Error(`no ${wanted.selector} holding "${wanted.text}" after ${wanted.event}`));
        }, 30_000);
        const observer = new MutationObserver(() => {
          // Names from outside are set in isolate marks, which the reader never sees.
          const found = [...document.querySelectorAll(wanted.selector)].find((element) =>
            element.textContent.replace(/[\u2066-\u2069]/g, '').includes(wanted.text),
          );
          if (!found) return;
          observer.disconnect();
          clearTimeout(timeout);
          if (wanted.click) found.click();
          resolve();
        });
        observer.observe(document.body, { subtree: true, childList: true, characterData: true });
        window.__lumoraDispatchEvent(wanted.event, wanted.payload);
      }),
    { event, payload, selector, text, click },
  );

const rootVariable = (page, name) =>
  page.evaluate((variable) => getComputedStyle(document.documentElement).getPropertyValue(variable).trim().toUpperCase(), name);

// The page built once for several runs of this file (buildPage.mjs), or here.
const builtPage = process.env.LUMORA_BROWSER_BUILD;

before(async () => {
  if (builtPage) {
    assert.ok(existsSync(join(builtPage, 'index.html')), `no page built in ${builtPage}`);
  } else {
    buildDir = mkdtempSync(join(tmpdir(), 'lumora-ui-build-'));
    buildPage(buildDir);
  }
  mkdirSync(screenshots, { recursive: true });
  server = await serveBuild(builtPage ?? buildDir);
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--use-fake-device-for-media-stream',
      '--use-fake-ui-for-media-stream',
    ],
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (buildDir) rmSync(buildDir, { recursive: true, force: true });
});

// The shell's own suites run with the views.
const shellSuite = { skip: part === 'media' && 'run with the views' };

describe('the shell in the browser', shellSuite, () => {
  it('renders dark with the system in dark and reacts to a native event', async () => {
    const { page, errors, context } = await openPage({ colorScheme: 'dark' });
    await page.waitForFunction(() => document.title === '(2) Lumora');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
    assert.equal(await rootVariable(page, '--bg-primary'), '#1A1A1A');
    assert.equal(await page.evaluate(() => localStorage.getItem('lumora_theme')), 'dark');
    await dispatchUntilShown(page, {
      event: 'contact-request',
      payload: { sender_pk: 'Fox1', nickname: 'Лиса' },
      selector: '[role=status]',
      text: 'Лиса хочет добавить вас в контакты',
    });
    assert.equal((await calls(page, 'get_contact_requests')).length >= 2, true);
    await page.screenshot({ path: join(screenshots, 'shell-dark.png') });
    await expectHealthy(page, errors);
    await context.close();
  });

  it('renders light when the settings say so, whatever the system prefers', async () => {
    const { page, errors, context } = await openPage({
      colorScheme: 'dark',
      fixtures: { get_settings: { result: { ...baseFixtures.get_settings.result, theme: 'light' } } },
    });
    await page.waitForFunction(() => localStorage.getItem('lumora_theme') === 'light');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
    assert.equal(await rootVariable(page, '--bg-primary'), '#F4FFF7');
    await dispatchUntilShown(page, {
      event: 'gift-received',
      payload: { gift_name: 'Роза', from_pk: 'Fox1', from_name: 'Лиса', message: '' },
      selector: '[role=status]',
      text: 'Подарок: Роза',
    });
    await page.screenshot({ path: join(screenshots, 'shell-light.png') });
    await expectHealthy(page, errors);
    await context.close();
  });

  it('never draws the system theme over a stored one while the settings are on their way', async () => {
    const { page, errors, context } = await openPage({
      colorScheme: 'dark',
      storage: { lumora_theme: 'light' },
      fixtures: {
        get_settings: {
          result: { ...baseFixtures.get_settings.result, theme: 'light', theme_skin: 'amber' },
          delayMs: 300,
        },
      },
    });
    // The skin shows that the late answer has been applied.
    await page.waitForFunction(() => document.documentElement.getAttribute('data-theme-skin') === 'amber');
    assert.deepEqual([...new Set(await page.evaluate(() => window.__themes))], ['light']);
    await expectHealthy(page, errors);
    await context.close();
  });

  it('goes through the bridge client with camelCase arguments and the window operations', async () => {
    const { page, context } = await openPage();
    await page.waitForFunction(() => document.title === '(2) Lumora');
    const names = await page.evaluate(() => window.__bridgeCalls.map((c) => c.cmd));
    for (const name of ['get_identity', 'get_settings', 'get_contacts', 'get_chats', 'server_status']) {
      assert.ok(names.includes(name), `${name} invoked`);
    }
    await page.click('button[title="Свернуть"]');
    await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.cmd === 'plugin:window|minimize'));
    await page.evaluate(() => window.__trayStatus('dnd'));
    assert.deepEqual(await calls(page, 'set_status'), [{ cmd: 'set_status', args: { status: 'dnd', text: '' } }]);
    await context.close();
  });

  it('opens a chat pop-out from the page address', async () => {
    const { page, errors, context } = await openPage({ path: '/index.html?chat=99' });
    await page.getByText('Лумора — чат').waitFor();
    await page.getByText('Загрузка чата…').waitFor();
    await expectHealthy(page, errors);
    await context.close();
  });
});

describe('colours of themes, skins and high contrast', shellSuite, () => {
  const cases = [
    // attributes, variable, expected value
    [{ 'data-theme': 'dark' }, '--bg-primary', '#1A1A1A'],
    [{ 'data-theme': 'light' }, '--bg-primary', '#F4FFF7'],
    [{ 'data-theme': 'light', 'data-theme-skin': 'matrix' }, '--bg-primary', '#000000'],
    [{ 'data-theme': 'light', 'data-theme-skin': 'matrix' }, '--accent', '#00FF41'],
    [{ 'data-theme': 'dark', 'data-theme-skin': 'icq' }, '--header-bg', '#0066CC'],
    [{ 'data-theme': 'dark', 'data-contrast': 'high' }, '--bg-primary', '#000000'],
    // High contrast sets the colours of the chat, the fields and the header too, and wins over a skin.
    [{ 'data-theme': 'dark', 'data-contrast': 'high' }, '--bg-chat', '#000000'],
    [{ 'data-theme': 'light', 'data-contrast': 'high' }, '--bg-chat', '#000000'],
    [{ 'data-theme': 'light', 'data-contrast': 'high' }, '--input-bg', '#000000'],
    [{ 'data-theme': 'light', 'data-contrast': 'high' }, '--header-text', '#FFFFFF'],
    [{ 'data-theme': 'light', 'data-contrast': 'high' }, '--accent', '#00FF88'],
    [{ 'data-theme': 'dark', 'data-theme-skin': 'amber', 'data-contrast': 'high' }, '--bg-primary', '#000000'],
    [{ 'data-theme': 'light', 'data-theme-skin': 'icq', 'data-contrast': 'high' }, '--text-primary', '#FFFFFF'],
    [{ 'data-theme': 'dark', 'data-theme-skin': 'purple' }, '--bubble-radius', '0PX'],
  ];
  let page;
  let context;

  before(async () => {
    ({ page, context } = await openPage());
  });
  after(async () => context.close());

  const show = (attributes) =>
    page.evaluate((wanted) => {
      const root = document.documentElement;
      for (const name of ['data-theme', 'data-theme-skin', 'data-contrast']) root.removeAttribute(name);
      for (const [name, value] of Object.entries(wanted)) root.setAttribute(name, value);
    }, attributes);

  for (const [attributes, variable, expected] of cases) {
    it(`${JSON.stringify(attributes)} gives ${variable} ${expected}`, async () => {
      await show(attributes);
      assert.equal(await rootVariable(page, variable), expected);
    });
  }

  it('high contrast makes the primary button bright green in every look', async () => {
    await show({ 'data-theme': 'dark', 'data-theme-skin': 'amber', 'data-contrast': 'high' });
    const colours = await page.evaluate(() => {
      const button = document.createElement('button');
      button.className = 'btn-primary';
      document.body.append(button);
      const style = getComputedStyle(button);
      const result = [style.backgroundColor, style.color];
      button.remove();
      return result;
    });
    assert.deepEqual(colours, ['rgb(0, 255, 136)', 'rgb(0, 0, 0)']);
  });

  for (const [attributes, shown] of [
    [{ 'data-theme': 'dark' }, true],
    [{ 'data-theme': 'light' }, false],
    [{ 'data-theme': 'dark', 'data-theme-skin': 'icq' }, false],
    [{ 'data-theme': 'dark', 'data-theme-skin': 'matrix' }, true],
  ]) {
    it(`scan lines ${shown ? 'shown' : 'hidden'} with ${JSON.stringify(attributes)}`, async () => {
      await show(attributes);
      const display = await page.evaluate(() => getComputedStyle(document.body, '::after').display);
      assert.equal(display !== 'none', shown);
    });
  }
});

for (const registerSuites of viewSuites)
  registerSuites({ openPage, calls, expectHealthy, dispatchUntilShown, baseFixtures, screenshots });
