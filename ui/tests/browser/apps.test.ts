import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { AppDetail, AppInfo } from '../../src/shared/types';
import { BrowserPage, linuxAnswers } from '../support/browserPage';

const buildDir = fileURLToPath(new URL('../../../build/', import.meta.url));
const browser = new BrowserPage();

beforeAll(() => browser.start());
afterAll(() => browser.stop());

const MB = 2 ** 20;
const SYSTEM_APP: AppInfo = {
  name: 'Calculator',
  path: '/usr/share/applications/org.gnome.Calculator.with-an-unusually-long-vendor-suffix/bin/gnome-calculator-application-bundle',
  bundle_id: 'org.gnome.Calculator',
  version: '43.0',
  size: 50 * MB,
  file_count: 300,
  system: true,
  modified: 1700000000,
};
const DETAIL: AppDetail = {
  app: SYSTEM_APP,
  related: [
    { path: '/home/tester/.cache/gnome-calculator', kind: 'Caches', size: 4 * MB, file_count: 3, removable: true },
    { path: '/home/tester/.config/gnome-calculator', kind: 'Preferences', size: 8192, file_count: 1, removable: true },
  ],
  total_size: 54 * MB,
};

describe('the applications view in chromium', () => {
  it("draws a system application's support rows disabled and breaks its path at separators", async () => {
    const page = await browser.open(
      linuxAnswers({
        list_applications: { ok: true, value: [SYSTEM_APP] },
        application_icons: { ok: true, value: {} },
        application_detail: { ok: true, value: DETAIL },
      }),
    );
    await page.locator('.app').waitFor();
    await page.locator('aside.sidebar:visible').getByRole('tab', { name: 'Apps' }).click();
    await page.locator('aside.sidebar:visible .list-controls').getByRole('button', { name: 'System' }).click();
    await page.locator('aside.sidebar:visible .pick-row').first().click();
    await page.locator('.related-row').first().waitFor();
    mkdirSync(buildDir, { recursive: true });
    await page.screenshot({ path: `${buildDir}apps-system.png` });

    const look = await page.evaluate(() => {
      const rows = [...document.querySelectorAll<HTMLElement>('.related-row')];
      const box = rows[0].querySelector('.related-check')!;
      const accent = getComputedStyle(document.documentElement).getPropertyValue('--accent').trim();
      return {
        checked: rows.map((r) => r.querySelector('input')!.checked),
        disabled: rows.map((r) => r.querySelector('input')!.disabled),
        boxBackground: getComputedStyle(box).backgroundColor,
        accent,
        cursor: getComputedStyle(rows[0]).cursor,
      };
    });
    // Ticked as the preselection has them, but not in the colour of a box that can be changed.
    expect(look.checked).toEqual([true, true]);
    expect(look.disabled).toEqual([true, true]);
    const accentRgb = await page.evaluate((c) => {
      const probe = document.createElement('i');
      probe.style.color = c;
      document.body.append(probe);
      const rgb = getComputedStyle(probe).color;
      probe.remove();
      return rgb;
    }, look.accent);
    expect(look.boxBackground).not.toBe(accentRgb);
    expect(look.cursor).not.toBe('pointer');

    // Every line of the wrapped path ends at a separator.
    const lineEnds = await page.evaluate(() => {
      const link = document.querySelector('.path-link')!;
      const text = link.textContent ?? '';
      const walker = document.createTreeWalker(link, NodeFilter.SHOW_TEXT);
      const chars: { ch: string; top: number }[] = [];
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (let i = 0; i < node.textContent!.length; i++) {
          const range = document.createRange();
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          chars.push({ ch: node.textContent![i], top: Math.round(range.getBoundingClientRect().top) });
        }
      }
      const ends = chars.filter((c, i) => i + 1 < chars.length && chars[i + 1].top > c.top).map((c) => c.ch);
      return { ends, length: text.length };
    });
    expect(lineEnds.ends.length).toBeGreaterThan(0);
    expect(lineEnds.ends.every((c) => c === '/')).toBe(true);
    await page.context().close();
  });
  it('shows a long application name whole on hover where the list cuts it (screenshot in build/)', async () => {
    const long: AppInfo = {
      ...SYSTEM_APP,
      name: 'LibreOffice Impress Presentation Designer and Slide Show Studio',
      path: '/usr/share/applications/libreoffice-impress.desktop',
      version: '7.4.7.2 (Debian 4:7.4.7-1+deb12u3) with a long build tag',
      system: false,
    };
    const page = await browser.open(
      linuxAnswers({ list_applications: { ok: true, value: [long] }, application_icons: { ok: true, value: {} } }),
      { width: 900, height: 600 },
    );
    await page.locator('.app').waitFor();
    await page.locator('aside.sidebar:visible').getByRole('tab', { name: 'Apps' }).click();
    const row = page.locator('aside.sidebar:visible .pick-row').first();
    await row.waitFor();
    mkdirSync(buildDir, { recursive: true });
    await page.screenshot({ path: `${buildDir}apps-long-name.png` });
    const texts = await row.evaluate((r) =>
      [...r.querySelectorAll<HTMLElement>('.pick-row-name, .pick-row-meta')].map((e) => ({
        cut: e.scrollWidth > e.clientWidth + 1,
        title: e.title,
        text: e.textContent,
      })),
    );
    expect(texts.map((t) => t.cut)).toEqual([true, true]);
    for (const t of texts) expect(t.title).toBe(t.text);
    await page.context().close();
  });
});
