// Builds the page, serves it on 127.0.0.1 and opens it in Debian's chromium with a stand-in
// for the native bridge (no browser download, a throw-away profile).
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';
import { installStandInBridge } from './standInBridge';

const uiRoot = fileURLToPath(new URL('../..', import.meta.url));

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

export interface Answer {
  ok: boolean;
  value?: unknown;
  error?: string;
}

/**
 * The page-side set-up: the same stand-in bridge as the component tests, answering the names in
 * `table` at once and leaving held names waiting until the test answers them.
 */
function standInScript(table: Record<string, Answer>, held: string[]): string {
  return `
    window.__standIn = (${installStandInBridge.toString()})(window);
    const table = ${JSON.stringify(table)};
    const held = ${JSON.stringify(held)};
    for (const [cmd, a] of Object.entries(table)) {
      if (held.includes(cmd)) continue;
      if (a.ok) window.__standIn.always(cmd, a.value); else window.__standIn.alwaysFail(cmd, a.error);
    }`;
}

export class BrowserPage {
  private dir = '';
  private home = '';
  private shortTmp = '';
  private server?: Server;
  private browser?: Browser;
  origin = '';

  async start() {
    this.dir = mkdtempSync(join(tmpdir(), 'zelvo-page-'));
    execFileSync(process.execPath, [join(uiRoot, 'node_modules/vite/bin/vite.js'), 'build', '--outDir', this.dir, '--emptyOutDir', '--logLevel', 'warn'], {
      cwd: uiRoot,
      // Vitest sets NODE_ENV=test, which would give React's development build.
      env: { ...process.env, NODE_ENV: 'production' },
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    this.server = createServer((req, res) => {
      const path = normalize(decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
      let file = join(this.dir, path === '/' ? 'index.html' : path);
      try {
        if (!statSync(file).isFile()) file = join(this.dir, 'index.html');
      } catch {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
      res.end(readFileSync(file));
    });
    await new Promise<void>((ok) => this.server!.listen(0, '127.0.0.1', ok));
    const address = this.server.address();
    if (!address || typeof address === 'string') throw new Error('no server address');
    this.origin = `http://127.0.0.1:${address.port}`;
    // Playwright gives chromium a throw-away profile (--user-data-dir); what chromium keeps beside
    // it (crash reports, caches) goes to the home, the XDG folders and the runtime folder (where
    // GSettings' dconf keeps its shared file), here the test's own; settings stay in memory.
    this.home = mkdtempSync(join(tmpdir(), 'zelvo-browser-home-'));
    const xdg = {
      XDG_CONFIG_HOME: '.config',
      XDG_CACHE_HOME: '.cache',
      XDG_DATA_HOME: '.local/share',
      XDG_STATE_HOME: '.local/state',
      XDG_RUNTIME_DIR: 'runtime',
    };
    const env: Record<string, string> = { HOME: this.home, GSETTINGS_BACKEND: 'memory' };
    for (const [name, rel] of Object.entries(xdg)) {
      env[name] = join(this.home, rel);
      mkdirSync(env[name], { recursive: true, mode: 0o700 });
    }
    // Chromium makes its singleton socket in its temporary folder, and a socket's path holds at
    // most 107 bytes: below a long TMPDIR (a checkout at a long path) it gets a short one of its own.
    if (tmpdir().length > 48) {
      this.shortTmp = mkdtempSync('/tmp/zelvo-browser-');
      env.TMPDIR = this.shortTmp;
    }
    this.browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      env: { ...process.env, ...env },
      args: [
        '--headless',
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    });
  }

  /** A fresh tab showing the page, with the bridge answering from `table`; `init` runs before the page's own scripts. */
  async open(
    table: Record<string, Answer>,
    options: { held?: string[]; width?: number; height?: number; init?: string } = {},
  ): Promise<Page> {
    const context = await this.browser!.newContext({
      viewport: { width: options.width ?? 1280, height: options.height ?? 820 },
      reducedMotion: 'reduce',
    });
    const page = await context.newPage();
    await page.addInitScript(standInScript(table, options.held ?? []));
    if (options.init) await page.addInitScript(options.init);
    await page.goto(`${this.origin}/`);
    return page;
  }

  async stop() {
    await this.browser?.close();
    await new Promise<void>((ok) => (this.server ? this.server.close(() => ok()) : ok()));
    if (this.dir) rmSync(this.dir, { recursive: true, force: true });
    if (this.home) rmSync(this.home, { recursive: true, force: true });
    if (this.shortTmp) rmSync(this.shortTmp, { recursive: true, force: true });
  }
}

export function linuxAnswers(overrides: Record<string, Answer> = {}): Record<string, Answer> {
  return {
    platform: { ok: true, value: 'linux' },
    home_dir: { ok: true, value: '/home/tester' },
    has_full_disk_access: { ok: true, value: true },
    is_translocated: { ok: true, value: false },
    disk_stats: { ok: true, value: { name: 'root', total: 512 * 2 ** 30, used: 200 * 2 ** 30, available: 300 * 2 ** 30, trash: '/home/tester/.local/share/Trash' } },
    'plugin:window|start_dragging': { ok: true, value: null },
    ...overrides,
  };
}
