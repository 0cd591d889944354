import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BrowserPage, linuxAnswers } from '../support/browserPage';
import { BATTERY, GB, stats } from '../unit/system/fixture';

const buildDir = fileURLToPath(new URL('../../../build/', import.meta.url));
const browser = new BrowserPage();

beforeAll(() => browser.start());
afterAll(() => browser.stop());

// A machine whose texts are long: the names the default window must still show, whole or on hover.
const snapshot = stats({
  cpu: { brand: 'Intel(R) Core(TM) i7-1185G7 @ 3.00GHz with a long marketing suffix' },
  network: { rx_rate: 987.6 * 2 ** 20, tx_rate: 123.4 * 2 ** 20, rx_total: 1234 * GB, tx_total: 987 * GB },
  host: { os: 'Linux (Debian GNU/Linux 12 (bookworm))', kernel: '6.1.0-28-cloud-amd64', name: 'a-rather-long-build-machine-name' },
  battery: { ...BATTERY, power_in: 65.2, system_load: 23.4, battery_flow: 38.1, adapter_loss: 3.7, plugged_in: true, charging: true },
});

async function systemView(page: Page) {
  await page.locator('.app').waitFor();
  await page.locator('aside.sidebar:visible').getByRole('tab', { name: 'System' }).click();
  await page.locator('main.stage:visible .comp-grid').first().waitFor();
}

// Every shown element whose text is cut off (clipped sideways) without its whole text in a
// tooltip of its own or of an ancestor.
function cutWithoutTooltip(page: Page) {
  return page.evaluate(() =>
    [...document.querySelectorAll<HTMLElement>('aside.sidebar:not([hidden]) *, main.stage:not([hidden]) *')]
      .filter((e) => e.offsetParent !== null && getComputedStyle(e).overflowX !== 'visible' && e.scrollWidth > e.clientWidth + 1)
      .filter((e) => e.closest('[title]')?.getAttribute('title') !== e.textContent)
      .map((e) => e.textContent),
  );
}

describe('the system view in chromium', () => {
  it('shows every value of the default window whole, or whole on hover', async () => {
    const page = await browser.open(linuxAnswers({ system_stats: { ok: true, value: snapshot } }));
    await systemView(page);
    mkdirSync(buildDir, { recursive: true });
    await page.screenshot({ path: `${buildDir}system-overview.png` });
    expect(await cutWithoutTooltip(page)).toEqual([]);
    for (const [link, file] of [['Processor', 'cpu'], ['Memory', 'memory'], ['Network', 'network'], ['Battery & Energy', 'battery']]) {
      await page.locator('aside.sidebar:visible').getByRole('button', { name: link }).click();
      await page.locator('main.stage:visible .hero').first().waitFor();
      await page.screenshot({ path: `${buildDir}system-${file}.png` });
      expect(await cutWithoutTooltip(page), link).toEqual([]);
    }
    await page.context().close();
  });

  it('draws every power row on one track length, so the shared scale reads true', async () => {
    const page = await browser.open(linuxAnswers({ system_stats: { ok: true, value: snapshot } }));
    await systemView(page);
    await page.locator('aside.sidebar:visible').getByRole('button', { name: 'Battery & Energy' }).click();
    await page.locator('.power-track').first().waitFor();
    const tracks = await page.evaluate(() =>
      [...document.querySelectorAll('.power-track')].map((t) => {
        const r = t.getBoundingClientRect();
        return [Math.round(r.left), Math.round(r.right)];
      }),
    );
    expect(tracks).toHaveLength(4);
    for (const t of tracks) expect(t).toEqual(tracks[0]);
    await page.context().close();
  });
  it.each([
    [1600, 1000],
    [2560, 1440],
  ])('spans the cards to the right edge as the process panel does, with every card head whole, at %i by %i', async (width, height) => {
    // A busy machine: load averages of two digits before the point.
    const busy = { ...snapshot, cpu: { ...snapshot.cpu, load_avg: [12.34, 10.56, 9.87] } };
    const page = await browser.open(linuxAnswers({ system_stats: { ok: true, value: busy } }), { width, height });
    await systemView(page);
    mkdirSync(buildDir, { recursive: true });
    await page.screenshot({ path: `${buildDir}system-overview-${width}x${height}.png` });
    const look = await page.evaluate(() => {
      const stage = document.querySelector('main.stage:not([hidden]) .stage-body')!;
      const cards = [...stage.querySelectorAll<HTMLElement>('.comp')];
      const right = (e: Element) => Math.round(e.getBoundingClientRect().right);
      return {
        cardsRight: Math.max(...cards.filter((c) => !c.classList.contains('wide')).map(right)),
        panelRight: Math.max(...cards.filter((c) => c.classList.contains('wide')).map(right)),
        // Cut short, with or without the whole text on hover.
        cut: [...stage.querySelectorAll<HTMLElement>('.comp-head *')]
          .filter((e) => getComputedStyle(e).overflowX !== 'visible' && e.scrollWidth > e.clientWidth + 1)
          .map((e) => [e.textContent, e.title === e.textContent]),
      };
    });
    expect(look.cardsRight).toBe(look.panelRight);
    // A narrower window may cut a head, keeping its whole text on hover; the widest cuts none.
    if (width >= 2560) expect(look.cut).toEqual([]);
    else expect(look.cut.filter(([, whole]) => !whole)).toEqual([]);
    await page.context().close();
  });
});
