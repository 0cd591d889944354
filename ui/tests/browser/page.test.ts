import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BrowserPage, linuxAnswers } from '../support/browserPage';
import type { StandInBridge } from '../support/standInBridge';

const buildDir = fileURLToPath(new URL('../../../build/', import.meta.url));
const browser = new BrowserPage();

beforeAll(() => browser.start());
afterAll(() => browser.stop());

function shownSidebar(page: Page) {
  return page.locator('aside.sidebar:visible');
}

async function calls(page: Page): Promise<{ cmd: string; args: Record<string, unknown> }[]> {
  return page.evaluate(() =>
    (window as unknown as { __standIn: StandInBridge }).__standIn.calls.map(({ cmd, args }) => ({ cmd, args })),
  );
}

describe('the page in chromium', () => {
  it('lays out the dark shell with one sidebar, the four view tabs and the Linux key cap', async () => {
    const page = await browser.open(linuxAnswers());
    await page.locator('.app').waitFor();
    expect(await shownSidebar(page).count()).toBe(1);
    expect(await page.locator('main.stage:visible').count()).toBe(1);
    const tabs = shownSidebar(page).getByRole('tab');
    expect(await tabs.allInnerTexts()).toEqual(['Storage', 'Apps', 'Dev', 'System']);
    expect(await shownSidebar(page).locator('.search-trigger').innerText()).toMatch(/Search files\s*Ctrl F/);

    const geometry = await page.evaluate(() => {
      const box = (sel: string) => {
        const el = [...document.querySelectorAll<HTMLElement>(sel)].find((e) => e.offsetParent !== null)!;
        return el.getBoundingClientRect();
      };
      const style = (sel: string) => getComputedStyle([...document.querySelectorAll(sel)].find((e) => (e as HTMLElement).offsetParent !== null)!);
      return {
        body: getComputedStyle(document.body).backgroundColor,
        scrolls: document.documentElement.scrollHeight > innerHeight,
        sidebar: box('aside.sidebar'),
        stage: box('main.stage'),
        titlebar: box('.titlebar'),
        stageBar: box('.stage-bar'),
        segmented: box('.segmented'),
        thumb: box('.segmented-thumb'),
        firstTab: box('.segment'),
        titlebarPadding: style('.titlebar').paddingLeft,
        font: getComputedStyle(document.body).fontSize,
        select: getComputedStyle(document.body).userSelect,
        buttonCursor: style('.search-trigger').cursor,
      };
    });
    expect(geometry.body).toBe('rgb(15, 15, 17)');
    expect(geometry.scrolls).toBe(false);
    expect(geometry.sidebar.width).toBe(272);
    expect(geometry.sidebar.height).toBe(820);
    expect(geometry.stage.x).toBe(272);
    expect(geometry.stage.width).toBe(1280 - 272);
    expect(geometry.titlebar.height).toBe(38);
    expect(geometry.stageBar.height).toBe(38);
    expect(geometry.thumb.width).toBeCloseTo((geometry.segmented.width - 4) / 4, 1);
    expect(geometry.thumb.x).toBeCloseTo(geometry.segmented.x + 2, 1);
    expect(geometry.titlebarPadding).toBe('14px');
    expect(geometry.font).toBe('13px');
    expect(geometry.select).toBe('none');
    expect(geometry.buttonCursor).toBe('default');

    mkdirSync(buildDir, { recursive: true });
    await page.screenshot({ path: `${buildDir}page.png` });

    // The thumb slides under the chosen tab.
    await shownSidebar(page).getByRole('tab', { name: 'System' }).click();
    await expect
      .poll(() =>
        page.evaluate(() => {
          const aside = [...document.querySelectorAll<HTMLElement>('aside.sidebar')].find((e) => !e.hidden)!;
          const thumb = aside.querySelector('.segmented-thumb')!.getBoundingClientRect();
          const tab = aside.querySelector('.segment.on')!.getBoundingClientRect();
          return Math.round(thumb.x) === Math.round(tab.x) && aside.querySelector('.segment.on')!.textContent;
        }),
      )
      .toBe('System');
    expect(await page.locator('main.stage:visible .stage-title').innerText()).toBe('Analytics');
    await page.context().close();
  });

  it('routes keys: Control+F opens search with the default prevented, Escape closes only the overlay', async () => {
    const page = await browser.open(linuxAnswers());
    await page.locator('.app').waitFor();
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { __seen: string[] }).__seen = seen;
      // A bubbling listener on the window, where the views listen.
      window.addEventListener('keydown', (e) => seen.push(`${e.key}:${e.defaultPrevented}`));
    });
    const seen = () => page.evaluate(() => (window as unknown as { __seen: string[] }).__seen.splice(0));

    await page.keyboard.press('Control+f');
    const field = page.getByPlaceholder('Search every file on this computer…');
    await expect.poll(() => field.evaluate((e) => e === document.activeElement)).toBe(true);
    expect(await seen()).toEqual(['Control:false', 'f:true']);

    await page.keyboard.press('Control+Shift+F');
    expect(await page.getByRole('dialog', { name: 'Search files' }).count()).toBe(1);
    expect((await seen()).pop()).toBe('F:true');

    await page.keyboard.press('Escape');
    expect(await page.getByRole('dialog').count()).toBe(0);
    expect(await seen()).toEqual([]);

    // Without an overlay, Escape reaches the view phase untouched.
    await page.keyboard.press('Escape');
    expect(await seen()).toEqual(['Escape:false']);
    await page.context().close();
  });

  it('waits for the platform answer before the first render, and uses the Mac texts when it fails', async () => {
    const page = await browser.open(linuxAnswers(), { held: ['platform'] });
    await page.waitForFunction(() => (window as unknown as { __standIn: { calls: unknown[] } }).__standIn?.calls.length === 1);
    expect(await page.locator('#root').innerHTML()).toBe('');
    await page.evaluate(() => (window as unknown as { __standIn: StandInBridge }).__standIn.fail('platform', 'boom'));
    await page.locator('.app').waitFor();
    expect(await shownSidebar(page).locator('.search-trigger').innerText()).toMatch(/Search files\s*⌘F/);
    expect((await calls(page)).map((c) => c.cmd)).toEqual(['platform', 'home_dir', 'has_full_disk_access', 'is_translocated', 'disk_stats']);
    await page.context().close();
  });

  it('a drag on the stage bar asks the shell to move the window', async () => {
    const page = await browser.open(linuxAnswers());
    await page.locator('.app').waitFor();
    const bar = await page.locator('main.stage:visible .stage-bar').boundingBox();
    // A click alone is no drag; a press that moves is.
    await page.mouse.click(bar!.x + 400, bar!.y + 19);
    await page.mouse.move(bar!.x + 400, bar!.y + 19);
    await page.mouse.down();
    await page.mouse.move(bar!.x + 440, bar!.y + 25, { steps: 4 });
    await page.mouse.up();
    await shownSidebar(page).getByRole('tab', { name: 'Apps' }).click();
    const sent = (await calls(page)).map((c) => c.cmd).filter((c) => c.startsWith('plugin:window'));
    expect(sent).toEqual(['plugin:window|start_dragging']);
    await page.context().close();
  });

  it('shows only the notice when translocated', async () => {
    const page = await browser.open(linuxAnswers({ is_translocated: { ok: true, value: true } }));
    await page.locator('.transloc').waitFor();
    expect(await page.locator('.sidebar, .stage, [role=tablist]').count()).toBe(0);
    await page.context().close();
  });
});
