import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BrowserPage, linuxAnswers } from '../support/browserPage';
import { homeScan } from '../support/storageFixture';

const buildDir = fileURLToPath(new URL('../../../build/', import.meta.url));
const browser = new BrowserPage();

beforeAll(() => browser.start());
afterAll(() => browser.stop());

const scanned = () =>
  linuxAnswers({
    home_dir: { ok: true, value: '/home/ann' },
    scan_directory: { ok: true, value: homeScan('/home') },
    reveal_in_finder: { ok: true, value: null },
  });

async function scanHome(page: Page) {
  const scan = page.getByRole('button', { name: 'Scan Home' });
  await scan.waitFor();
  await expect.poll(() => scan.isEnabled()).toBe(true);
  await scan.click();
  await page.locator('.treemap .cell').first().waitFor();
}

describe('the storage view in chromium', () => {
  it('draws the home scan as a treemap and as a list (screenshots in build/)', async () => {
    const page = await browser.open(scanned());
    await scanHome(page);
    const geometry = await page.evaluate(() => {
      const wrap = document.querySelector('.treemap-wrap')!.getBoundingClientRect();
      const cells = [...document.querySelectorAll('.treemap .cell > rect:first-child')].map((r) => r.getBoundingClientRect());
      return { wrap: { x: wrap.x, y: wrap.y, r: wrap.right, b: wrap.bottom }, cells: cells.map((c) => [c.x, c.y, c.right, c.bottom]) };
    });
    expect(geometry.cells.length).toBeGreaterThan(20);
    for (const [x, y, r, b] of geometry.cells) {
      expect(x).toBeGreaterThanOrEqual(geometry.wrap.x);
      expect(y).toBeGreaterThanOrEqual(geometry.wrap.y);
      expect(r).toBeLessThanOrEqual(geometry.wrap.r + 0.5);
      expect(b).toBeLessThanOrEqual(geometry.wrap.b + 0.5);
    }
    mkdirSync(buildDir, { recursive: true });
    await page.locator('.treemap .cell.leaf').first().click();
    await page.screenshot({ path: `${buildDir}storage-treemap.png` });

    await page.getByRole('tab', { name: 'List' }).click();
    await page.locator('.ftable tbody tr').first().waitFor();
    await page.locator('tbody tr', { hasText: 'Downloads' }).locator('.related-check').click();
    await page.locator('tbody tr', { hasText: 'Pictures' }).locator('.related-check').click();
    await page.screenshot({ path: `${buildDir}storage-list.png` });
    expect(await page.locator('.pick-bar').innerText()).toMatch(/^2 selected · /);
  });
});
