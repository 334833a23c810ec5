// axe-core over the page as it is drawn: the serious and critical findings, each
// with the first elements it names, so a failing test says where to look. The
// text contrast is checked in the high-contrast look, the one that promises AA;
// the other looks keep their own muted colours and are checked for the rest.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

export async function seriousAxeFindings(page, { contrast }) {
  // Evaluated through the browser's debugging protocol, which the page's content policy does not cover.
  await page.evaluate(axeSource);
  return page.evaluate(async (checkContrast) => {
    const rules = { 'color-contrast': { enabled: checkContrast } };
    const { violations } = await window.axe.run(document, { resultTypes: ['violations'], rules });
    return violations
      .filter((violation) => violation.impact === 'serious' || violation.impact === 'critical')
      .map((violation) => ({
        rule: violation.id,
        impact: violation.impact,
        where: violation.nodes.slice(0, 4).map((node) => `${node.target.join(' ')} ${node.failureSummary?.split('\n')[1] ?? ''}`),
      }));
  }, contrast);
}
