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

  it('puts the tooltip beside the pointer and flips it near the right and bottom edges', async () => {
    const page = await browser.open(scanned(), { width: 1000, height: 700 });
    await scanHome(page);
    const place = async (x: number, y: number) => {
      await page.mouse.move(x, y);
      const tip = page.locator('.tooltip');
      await tip.waitFor();
      return tip.evaluate((e) => {
        const r = e.getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
      });
    };
    const near = await place(400, 200);
    expect(near.left).toBeCloseTo(414, 0);
    expect(near.top).toBeCloseTo(214, 0);
    const right = await place(900, 200);
    expect(right.right).toBeCloseTo(886, 0);
    const corner = await place(900, 640);
    expect(corner.right).toBeCloseTo(886, 0);
    expect(corner.bottom).toBeCloseTo(626, 0);
    // Leaving the map hides it.
    await page.mouse.move(100, 300);
    await expect.poll(() => page.locator('.tooltip').count()).toBe(0);
  });

  it('keeps the tile menu inside a 900 by 600 window and drives it from the keyboard', async () => {
    const page = await browser.open(scanned(), { width: 900, height: 600 });
    await scanHome(page);
    const corner = await page.evaluate(() => {
      const rects = [...document.querySelectorAll('.treemap .cell.leaf > rect')].map((r) => r.getBoundingClientRect());
      const r = rects.reduce((a, b) => (b.right + b.bottom > a.right + a.bottom ? b : a));
      return { x: r.right - 3, y: r.bottom - 3 };
    });
    expect(corner.x).toBeGreaterThan(800);
    await page.mouse.click(corner.x, corner.y, { button: 'right' });
    const menu = page.getByRole('menu');
    await menu.waitFor();
    const box = (await menu.boundingBox())!;
    expect(box.x).toBeGreaterThanOrEqual(8);
    expect(box.y).toBeGreaterThanOrEqual(8);
    expect(box.x + box.width).toBeLessThanOrEqual(900 - 8);
    expect(box.y + box.height).toBeLessThanOrEqual(600 - 8);
    expect(box.x + box.width).toBeLessThanOrEqual(corner.x + 1);

    const focused = () => page.evaluate(() => document.activeElement?.textContent ?? '');
    expect(await focused()).toMatch(/^(Open|Reveal in Files)$/);
    await page.keyboard.press('End');
    expect(await focused()).toBe('Move to Trash');
    await page.keyboard.press('ArrowDown');
    expect(await focused()).toMatch(/^(Open|Reveal in Files)$/);
    await page.keyboard.press('End');
    await page.keyboard.press('ArrowUp');
    expect(await focused()).toBe('Reveal in Files');
    await page.keyboard.press('Enter');
    await expect.poll(() => menu.count()).toBe(0);
    const calls = await page.evaluate(
      () => (window as unknown as { __standIn: { calls: { cmd: string }[] } }).__standIn.calls.map((c) => c.cmd),
    );
    expect(calls).toContain('reveal_in_finder');

    // Escape closes the menu and leaves the zoom level alone.
    await page.mouse.click(corner.x, corner.y, { button: 'right' });
    await menu.waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => menu.count()).toBe(0);
    expect(await page.locator('.crumb').allInnerTexts()).toEqual(['ann']);
  });

  it('lays out a map that was hidden at the size it has when shown again', async () => {
    const page = await browser.open(scanned(), { width: 1100, height: 720 });
    await scanHome(page);
    await page.locator('aside.sidebar:visible').getByRole('tab', { name: 'System' }).click();
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.locator('aside.sidebar:visible').getByRole('tab', { name: 'Storage' }).click();
    const fit = () =>
      page.evaluate(() => {
        const wrap = document.querySelector('.treemap-wrap')!.getBoundingClientRect();
        const svg = document.querySelector('.treemap')!;
        const cells = [...document.querySelectorAll('.treemap .cell > rect:first-child')].map((r) => r.getBoundingClientRect());
        return {
          width: Number(svg.getAttribute('width')) === Math.floor(wrap.width),
          height: Number(svg.getAttribute('height')) === Math.floor(wrap.height),
          reach: Math.max(...cells.map((c) => c.right)) > wrap.right - 10,
        };
      });
    await expect.poll(fit).toEqual({ width: true, height: true, reach: true });
  });

  it('warms the path to a map at start out of sight: a map and a tile menu drawn, no command sent, no focus taken, nothing left', async () => {
    // The warm-up draws in a closed shadow root: only attachShadow's caller sees into it.
    const watch = `
      window.__warm = { rounds: [], focused: 0 };
      const attach = Element.prototype.attachShadow;
      Element.prototype.attachShadow = function (init) {
        const shadow = attach.call(this, init);
        const round = { closed: init.mode === 'closed', map: false, menu: false };
        window.__warm.rounds.push(round);
        new MutationObserver(() => {
          round.map ||= !!shadow.querySelector('.treemap .cell');
          round.menu ||= !!shadow.querySelector('[role="menu"]');
        }).observe(shadow, { childList: true, subtree: true });
        return shadow;
      };
      document.addEventListener('focusin', (e) => e.target.getAttribute?.('aria-hidden') === 'true' && window.__warm.focused++, true);`;
    const page = await browser.open(scanned(), { init: watch });
    const state = () =>
      page.evaluate(() => {
        const w = (window as unknown as { __warm: { rounds: unknown[]; focused: number } }).__warm;
        return { ...w, left: document.querySelectorAll('body > [aria-hidden]').length };
      });
    await expect.poll(async () => (await state()).rounds.length, { timeout: 10000 }).toBe(4);
    await expect.poll(async () => (await state()).left).toBe(0);
    const { rounds, focused } = await state();
    expect(rounds).toEqual(Array(4).fill({ closed: true, map: true, menu: true }));
    expect(focused).toBe(0);
    const sent = await page.evaluate(() =>
      (window as unknown as { __standIn: { calls: { cmd: string }[] } }).__standIn.calls.map((c) => c.cmd),
    );
    expect(sent).not.toContain('scan_directory');
  });
  it('lets no part of the warm-up take real input or focus: keys pressed throughout reach the page, focus stays where it was put', async () => {
    // Every frame while a warm-up round holds its tile menu open, an Escape goes to the page and
    // focus moves to another control; both must be as if the warm-up were not there. Real key
    // presses run all through the warm-up as well.
    const watch = `
      const w = (window.__warmInput = { rounds: 0, menuFrames: 0, swallowed: 0, focusLost: 0, realSeen: 0, done: false });
      const hosts = [];
      const attach = Element.prototype.attachShadow;
      Element.prototype.attachShadow = function (init) {
        const shadow = attach.call(this, init);
        hosts.push(shadow);
        w.rounds++;
        return shadow;
      };
      let synthetic = false;
      let seen = 0;
      // A bubbling listener on the window, where the views listen.
      window.addEventListener('keydown', (e) => {
        if (e.key !== 'Escape') return;
        seen++;
        if (!synthetic) w.realSeen++;
      });
      const shown = (sel) => [...document.querySelectorAll(sel)].find((e) => e.offsetParent !== null);
      let moved = null;
      const frame = () => {
        const open = hosts.some((s) => s.host.isConnected && s.querySelector('[role="menu"]'));
        const first = shown('.search-trigger');
        const second = [...document.querySelectorAll('button')].find((b) => b.offsetParent !== null && b.textContent.trim() === 'Scan Home');
        if (moved && !open) {
          if (document.activeElement !== moved) w.focusLost++;
          moved = null;
        } else if (!moved && !open) first?.focus();
        if (open && first && second) {
          w.menuFrames++;
          const before = seen;
          synthetic = true;
          document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
          synthetic = false;
          if (seen === before) w.swallowed++;
          second.focus();
          moved = second;
        }
        w.done = w.rounds === 4 && hosts.every((s) => !s.host.isConnected) && !moved;
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);`;
    const page = await browser.open(scanned(), { init: watch });
    type WarmInput = { rounds: number; menuFrames: number; swallowed: number; focusLost: number; realSeen: number; done: boolean };
    const state = () => page.evaluate(() => (window as unknown as { __warmInput: WarmInput }).__warmInput);
    let pressed = 0;
    const until = Date.now() + 20000;
    while (!(await state()).done && Date.now() < until) {
      await page.keyboard.press('Escape');
      pressed++;
    }
    const end = await state();
    expect(end.done).toBe(true);
    expect(end.menuFrames).toBeGreaterThan(0);
    expect({ swallowed: end.swallowed, focusLost: end.focusLost, realSeen: end.realSeen }).toEqual({ swallowed: 0, focusLost: 0, realSeen: pressed });
  });
  // Every label box inside its tile, and a folder's title clear of its size, in the font the page
  // really draws with; a folder is opened too, for the labels one level down.
  it.each([
    [900, 600],
    [1600, 1000],
    [2560, 1440],
  ])('fits every label inside its tile and clear of its size text at %i by %i (screenshots in build/)', async (width, height) => {
    const page = await browser.open(scanned(), { width, height });
    await scanHome(page);
    const misfits = () =>
      page.evaluate(() => {
        const bad: string[] = [];
        let labels = 0;
        for (const g of document.querySelectorAll('.treemap .cell')) {
          const tile = g.querySelector('rect')!.getBoundingClientRect();
          const texts = [...g.querySelectorAll('text')];
          for (const t of texts) {
            const r = t.getBoundingClientRect();
            labels++;
            if (r.left < tile.left - 0.5 || r.right > tile.right + 0.5 || r.top < tile.top - 0.5 || r.bottom > tile.bottom + 0.5) {
              bad.push(`${t.textContent} leaves its tile by ${Math.max(tile.left - r.left, r.right - tile.right, tile.top - r.top, r.bottom - tile.bottom).toFixed(1)} px`);
            }
          }
          const title = g.querySelector('text.cell-title:not(.size)');
          const size = g.querySelector('text.cell-title.size');
          if (title && size) {
            const gap = size.getBoundingClientRect().left - title.getBoundingClientRect().right;
            if (gap < 2) bad.push(`${title.textContent} runs ${(2 - gap).toFixed(1)} px into ${size.textContent}`);
          }
        }
        return { bad, labels };
      });
    const top = await misfits();
    expect(top.labels).toBeGreaterThan(20);
    expect(top.bad).toEqual([]);
    mkdirSync(buildDir, { recursive: true });
    await page.screenshot({ path: `${buildDir}storage-labels-${width}x${height}.png` });
    // One level down, where the names are long and the tiles small.
    // On its header strip, which no entry covers.
    const downloads = page.locator('.treemap .cell.container', { has: page.locator('text.cell-title', { hasText: 'Downloads' }) }).first();
    const strip = (await downloads.locator('rect').first().boundingBox())!;
    await page.mouse.dblclick(strip.x + 30, strip.y + 8);
    await expect.poll(() => page.locator('.crumb').allInnerTexts()).toEqual(['ann', 'Downloads']);
    const down = await misfits();
    expect(down.labels).toBeGreaterThan(5);
    expect(down.bad).toEqual([]);
    await page.context().close();
  });

  it('shows the tile under the pointer after a zoom, not the folder that was opened', async () => {
    const page = await browser.open(scanned(), { width: 1600, height: 1000 });
    await scanHome(page);
    const folder = page.locator('.treemap .cell.container', { has: page.locator('text.cell-title', { hasText: /^Projects/ }) }).first();
    const box = (await folder.locator('rect').first().boundingBox())!;
    // On its header strip, which no entry covers.
    const at = { x: box.x + 30, y: box.y + 8 };
    await page.mouse.move(at.x, at.y);
    await page.mouse.dblclick(at.x, at.y);
    await expect.poll(() => page.locator('.crumb').allInnerTexts()).toEqual(['ann', 'Projects']);
    await page.locator('.tooltip').waitFor();
    const under = await page.evaluate(({ x, y }) => {
      const g = document.elementFromPoint(x, y)?.closest('.cell');
      return g?.querySelector('text')?.textContent ?? null;
    }, at);
    const shown = await page.locator('.tooltip-name').innerText();
    expect(shown).not.toBe('Projects');
    expect(under).not.toBeNull();
    expect(shown.startsWith(under!.replace(/…$/, ''))).toBe(true);
    await page.context().close();
  });
  it('offers nothing in the Trash place for the Trash, and names the Linux ways to the menu (screenshots in build/)', async () => {
    // The data folder moved to ~/data: the native side says where the Trash is and marks what is in it.
    const trash = '/home/ann/data/Trash';
    const node = (path: string, size: number, isDir: boolean, category: number, children?: unknown[]) => ({
      name: path.split('/').pop(),
      path,
      size,
      is_dir: isDir,
      file_count: children ? children.length : 1,
      category,
      ...(children ? { children } : {}),
      in_trash: true,
    });
    const GB = 2 ** 30;
    const files = [node(`${trash}/files/old-backup.tar.zst`, 3 * GB, false, 5), node(`${trash}/files/holiday-raw`, 2 * GB, true, 0)];
    const tree = node(trash, 5 * GB + 8192, true, 5, [node(`${trash}/files`, 5 * GB, true, 5, files), node(`${trash}/info`, 8192, true, 7)]);
    const page = await browser.open(
      linuxAnswers({
        home_dir: { ok: true, value: '/home/ann' },
        disk_stats: { ok: true, value: { name: 'root', total: 512 * GB, used: 200 * GB, available: 300 * GB, trash } },
        scan_directory: { ok: true, value: { tree, categories: [], elapsed_ms: 1 } },
      }),
      { width: 1280, height: 820 },
    );
    await page.locator('.app').waitFor();
    expect(await page.locator('main.stage:visible .placeholder-note, main.stage:visible .placeholder').first().innerText()).toContain(
      'Double-click to zoom in · right-click for actions · Esc to go back',
    );
    mkdirSync(buildDir, { recursive: true });
    await page.screenshot({ path: `${buildDir}storage-start-linux.png` });
    const place = page.locator('aside.sidebar:visible .place', { hasText: 'Trash' });
    await expect.poll(() => place.isEnabled()).toBe(true);
    await place.click();
    await page.locator('.treemap .cell').first().waitFor();
    const scanned = await page.evaluate(() =>
      (window as unknown as { __standIn: { calls: { cmd: string; args: { path?: string } }[] } }).__standIn.calls
        .filter((c) => c.cmd === 'scan_directory')
        .map((c) => c.args.path),
    );
    expect(scanned).toEqual([trash]);
    expect(await page.locator('aside.sidebar:visible .kv .mono').innerText()).toBe('~/data/Trash');
    await page.locator('.treemap .cell.leaf', { hasText: 'old-backup' }).first().click({ button: 'right' });
    await page.getByRole('menu').waitFor();
    expect(await page.locator('.tile-menu-note').innerText()).toBe('It is already in the Trash.');
    await page.screenshot({ path: `${buildDir}storage-trash-menu.png` });
    await page.keyboard.press('Escape');
    await page.getByRole('tab', { name: 'List' }).click();
    await page.locator('tbody tr', { hasText: 'files' }).click();
    const boxes = await page.locator('tbody input[type=checkbox]').evaluateAll((els) => els.map((e) => [(e as HTMLInputElement).disabled, (e as HTMLInputElement).title]));
    expect(boxes).toEqual([
      [true, 'It is already in the Trash.'],
      [true, 'It is already in the Trash.'],
    ]);
    const remove = page.locator('aside.sidebar:visible .sel-actions .btn.danger');
    expect(await remove.isDisabled()).toBe(true);
    expect(await remove.getAttribute('title')).toBe('It is already in the Trash.');
    await page.screenshot({ path: `${buildDir}storage-trash-list.png` });
    await page.context().close();
  });
});
