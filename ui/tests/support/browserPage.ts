// Builds the page, serves it on 127.0.0.1 and opens it in Debian's chromium with a stand-in
// for the native bridge (no browser download, a throw-away profile).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';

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

/** Runs in the page before its own scripts: answers from a table; held names wait for release. */
function standIn({ table, held }: { table: Record<string, Answer>; held: string[] }) {
  const calls: { cmd: string; args: unknown }[] = [];
  const waiting: { cmd: string; resolve: (v: string) => void }[] = [];
  const holding = new Set(held);
  const reply = (cmd: string) =>
    JSON.stringify(table[cmd] ?? { ok: false, error: `Command ${cmd} not found` });
  (window as unknown as { __standIn: unknown }).__standIn = {
    calls,
    release(cmd: string) {
      holding.delete(cmd);
      for (const w of waiting.splice(0)) {
        if (w.cmd === cmd) w.resolve(reply(cmd));
        else waiting.push(w);
      }
    },
  };
  (window as unknown as { webkit: unknown }).webkit = {
    messageHandlers: {
      zelvo: {
        postMessage(message: string) {
          const { cmd, args } = JSON.parse(message);
          calls.push({ cmd, args });
          return new Promise<string>((resolve) => {
            if (holding.has(cmd)) waiting.push({ cmd, resolve });
            else resolve(reply(cmd));
          });
        },
      },
    },
  };
}

export class BrowserPage {
  private dir = '';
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
    this.browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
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

  /** A fresh tab showing the page, with the bridge answering from `table`. */
  async open(table: Record<string, Answer>, options: { held?: string[]; width?: number; height?: number } = {}): Promise<Page> {
    const context = await this.browser!.newContext({
      viewport: { width: options.width ?? 1280, height: options.height ?? 820 },
      reducedMotion: 'reduce',
    });
    const page = await context.newPage();
    await page.addInitScript(standIn, { table, held: options.held ?? [] });
    await page.goto(`${this.origin}/`);
    return page;
  }

  async stop() {
    await this.browser?.close();
    await new Promise<void>((ok) => (this.server ? this.server.close(() => ok()) : ok()));
    if (this.dir) rmSync(this.dir, { recursive: true, force: true });
  }
}

export function linuxAnswers(overrides: Record<string, Answer> = {}): Record<string, Answer> {
  return {
    platform: { ok: true, value: 'linux' },
    home_dir: { ok: true, value: '/home/tester' },
    has_full_disk_access: { ok: true, value: true },
    is_translocated: { ok: true, value: false },
    disk_stats: { ok: true, value: { name: 'root', total: 512 * 2 ** 30, used: 200 * 2 ** 30, available: 300 * 2 ** 30 } },
    'plugin:window|start_dragging': { ok: true, value: null },
    ...overrides,
  };
}
