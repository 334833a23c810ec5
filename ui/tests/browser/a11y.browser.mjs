// What a keyboard and a screen reader user meet: the focus ring on every stop
// of the Tab order in every look.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { seriousAxeFindings } from './axe.mjs';
import { channelFixtures } from './channelsStore.browser.mjs';
import { chatFixtures } from './chat.browser.mjs';
import { fixtures as orgFixtures } from './org.browser.mjs';

// Every look: the theme, the skin and the high contrast the user may choose.
export const LOOKS = [
  { name: 'dark', theme: 'dark', skin: 'terminal' },
  { name: 'light', theme: 'light', skin: 'terminal' },
  { name: 'retro IM', theme: 'light', skin: 'icq' },
  { name: 'matrix', theme: 'dark', skin: 'matrix' },
  { name: 'amber', theme: 'dark', skin: 'amber' },
  { name: 'purple', theme: 'dark', skin: 'purple' },
  { name: 'light, high contrast', theme: 'light', skin: 'terminal', highContrast: true },
  { name: 'purple, high contrast', theme: 'dark', skin: 'purple', highContrast: true },
];

export function lookOptions(baseFixtures, look) {
  return {
    fixtures: { get_settings: { result: { ...baseFixtures.get_settings.result, theme: look.theme, theme_skin: look.skin } } },
    storage: { lumora_theme: look.theme, ...(look.highContrast ? { highContrast: 'true' } : {}) },
  };
}

// In the page: the contrast ratio of two computed colours (opaque ones; an
// alpha is ignored, which errs low for a ring drawn over a darker layer).
export function installContrast() {
  const channels = (colour) => (colour.match(/[\d.]+/g) ?? []).slice(0, 3).map(Number);
  const luminance = (colour) => {
    const [r, g, b] = channels(colour).map((value) => {
      const c = value / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  window.__contrast = (a, b) => {
    const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (light + 0.05) / (dark + 0.05);
  };
}

export default function registerA11ySuites({ openPage, expectHealthy, baseFixtures }) {
  const noIdentity = { result: { nickname: '', public_key: '', has_identity: false } };
  const withLook = (look, fixtures) => {
    const options = lookOptions(baseFixtures, look);
    return { ...options, fixtures: { ...fixtures, ...options.fixtures } };
  };

  describe('axe over the main screens', () => {
    for (const look of [LOOKS[0], LOOKS[3], LOOKS[6], LOOKS[7]]) {
      it(`finds nothing serious on the main screen, an open chat and the settings: ${look.name}`, async () => {
        const { page, errors, context } = await openPage(withLook(look, chatFixtures()));
        const contrast = Boolean(look.highContrast);
        const found = {};
        await page.locator('.list-row', { hasText: 'Лиса' }).waitFor();
        found.main = await seriousAxeFindings(page, { contrast });
        await page.locator('.list-row', { hasText: 'Лиса' }).click();
        await page.locator('.bubble-text', { hasText: 'моё последнее' }).waitFor();
        found.chat = await seriousAxeFindings(page, { contrast });
        await page.locator('.header-icon-button[title="Настройки"]').click();
        await page.locator('.settings-page').waitFor();
        found.settings = await seriousAxeFindings(page, { contrast });
        assert.deepEqual(found, { main: [], chat: [], settings: [] });
        await expectHealthy(page, errors);
        await context.close();
      });
    }

    const HIGH_CONTRAST = LOOKS[6];
    it('finds nothing serious on the onboarding, high contrast', async () => {
      const { page, errors, context } = await openPage(withLook(HIGH_CONTRAST, { get_identity: noIdentity }));
      const contrast = true;
      await page.getByText('Добро пожаловать!').waitFor();
      assert.deepEqual(await seriousAxeFindings(page, { contrast }), []);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('finds nothing serious on an open channel, high contrast', async () => {
      const { page, errors, context } = await openPage(withLook(HIGH_CONTRAST, channelFixtures()));
      const contrast = true;
      await page.getByRole('tab', { name: 'Каналы' }).click();
      await page.getByRole('tab', { name: 'Все' }).click();
      await page.locator('.channel-row', { hasText: 'Горные тропы' }).click();
      await page.locator('.channel-post', { hasText: 'запись p1' }).waitFor();
      assert.deepEqual(await seriousAxeFindings(page, { contrast }), []);
      await expectHealthy(page, errors);
      await context.close();
    });

    it('finds nothing serious in an organisation channel, high contrast', async () => {
      const { page, errors, context } = await openPage(withLook(HIGH_CONTRAST, orgFixtures));
      const contrast = true;
      await page.locator('.rail-org-button[title="Лесхоз"]').click();
      await page.locator('.org-channel-row', { hasText: 'общий' }).click();
      await page.locator('.org-message').nth(2).waitFor();
      assert.deepEqual(await seriousAxeFindings(page, { contrast }), []);
      await expectHealthy(page, errors);
      await context.close();
    });
  });

  describe('larger text', () => {
    // In the page: the controls under the selector that are drawn but lie outside
    // the window or have their middle covered or clipped, by name; with `scrolled`,
    // once each is scrolled into view (a column that scrolls as a whole).
    const cutControls = (selector, scrolled = false) =>
      [...document.querySelectorAll(selector)]
        .filter((control) => control.checkVisibility())
        .filter((control) => {
          if (scrolled) control.scrollIntoView({ block: 'nearest' });
          const box = control.getBoundingClientRect();
          if (box.left < 0 || box.top < 0 || box.right > innerWidth + 0.5 || box.bottom > innerHeight + 0.5) return true;
          const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
          return !hit || !(control === hit || control.contains(hit));
        })
        .map((control) => control.getAttribute('aria-label') ?? control.className);

    // The program's own scale zooms the root; the desktop's text scale zooms the
    // whole page, which leaves the page a window of half the size in pixels twice
    // as large. Widths are compared on the screen.
    const CASES = [
      ...['125', '150', '200'].map((scale) => ({ name: `${scale} % in the default window`, storage: { uiScale: scale } })),
      { name: "the desktop's 200 % text in the default window", viewport: { width: 450, height: 310 }, deviceScaleFactor: 2 },
    ];
    for (const { name, storage = {}, viewport = { width: 900, height: 620 }, deviceScaleFactor } of CASES) {
      it(`cuts off no control of the chat screen at ${name}`, async () => {
        const { page, errors, context } = await openPage({ fixtures: chatFixtures(), storage, viewport, deviceScaleFactor });
        await page.locator('.list-row', { hasText: 'Лиса' }).click();
        await page.locator('.bubble-text', { hasText: 'моё последнее' }).waitFor();
        const layout = await page.evaluate((cut) => {
          const cutOff = new Function(`return (${cut})`)();
          const hidden = [...document.querySelectorAll('.chat-header .header-action')]
            .filter((control) => !control.checkVisibility())
            .map((control) => control.getAttribute('aria-label'));
          return {
            cut: cutOff('.chat-header button, .compose-bar button, .compose-input'),
            sidebarCut: cutOff('.sidebar-column button', true),
            hidden,
            field: document.querySelector('.compose-input').getBoundingClientRect().width * devicePixelRatio,
          };
        }, cutControls.toString());
        assert.deepEqual(layout.cut, []);
        assert.deepEqual(layout.sidebarCut, []);
        assert.ok(layout.field >= 150, `the message field is ${layout.field} px wide`);
        // What the header folds is in its menu, each entry reachable.
        if (layout.hidden.length > 0) {
          await page.locator('.header-overflow-button').click();
          const menu = await page.evaluate((cut) => {
            const cutOff = new Function(`return (${cut})`)();
            return {
              entries: [...document.querySelectorAll('.header-overflow-menu [role=menuitem]')].map((entry) => entry.textContent),
              cut: cutOff('.header-overflow-menu [role=menuitem]', true),
            };
          }, cutControls.toString());
          assert.deepEqual(menu.entries, layout.hidden);
          assert.deepEqual(menu.cut, []);
        }
        await expectHealthy(page, errors);
        await context.close();
      });
    }
  });

  describe('the focus ring', () => {
    for (const look of LOOKS) {
      it(`is at least 2 px and 3:1 against its gap on every Tab stop of the main screen: ${look.name}`, async () => {
        const { page, errors, context } = await openPage(lookOptions(baseFixtures, look));
        await page.evaluate(installContrast);
        await page.waitForFunction(
          (skin) => (document.documentElement.getAttribute('data-theme-skin') ?? 'terminal') === skin,
          look.skin === 'terminal' ? 'terminal' : look.skin,
        );
        const faults = [];
        const seen = new Set();
        for (let stop = 0; stop < 40; stop += 1) {
          await page.keyboard.press('Tab');
          const ring = await page.evaluate(async () => {
            const element = document.activeElement;
            if (!element || element === document.body) return null;
            // The ring is read once the element's transitions have run.
            const running = [...element.getAnimations(), ...(element.parentElement?.getAnimations() ?? [])];
            await Promise.all(running.map((animation) => animation.finished));
            // A field may show the ring on its frame instead.
            const own = getComputedStyle(element);
            const style =
              own.outlineStyle === 'none' && element.tagName === 'INPUT' ? getComputedStyle(element.parentElement) : own;
            const gap = getComputedStyle(document.documentElement).getPropertyValue('--bg-primary').trim();
            const probe = document.createElement('i');
            probe.style.color = gap;
            document.body.append(probe);
            const gapColour = getComputedStyle(probe).color;
            probe.remove();
            return {
              name: `${element.tagName.toLowerCase()}.${[...element.classList].join('.')} ${element.getAttribute('aria-label') ?? element.textContent?.trim().slice(0, 20) ?? ''}`,
              width: parseFloat(style.outlineWidth),
              style: style.outlineStyle,
              contrast: window.__contrast(style.outlineColor, gapColour),
              gapDrawn: style.boxShadow.includes(gapColour),
            };
          });
          if (!ring || seen.has(ring.name)) continue;
          seen.add(ring.name);
          if (ring.style === 'none' || ring.width < 2 || ring.contrast < 3 || !ring.gapDrawn) faults.push(ring);
        }
        assert.ok(seen.size >= 5, `only ${seen.size} Tab stops on the main screen`);
        assert.deepEqual(faults, []);
        await expectHealthy(page, errors);
        await context.close();
      });
    }
  });
}
