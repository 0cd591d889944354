import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createServer } from 'vite';
import { expect, test } from 'vitest';

// The development build's page comes from Vite, which sends no policy of ours: the entry document's
// own policy is what holds there.
const policyOf = (html: string) => /http-equiv="Content-Security-Policy" content="([^"]*)"/.exec(html)?.[1];

test("the development server's entry document allows its own styles and socket on top of the page's policy", async () => {
  const html = readFileSync(join(process.cwd(), 'index.html'), 'utf8');
  const server = await createServer({
    configFile: join(process.cwd(), 'vite.config.ts'),
    server: { middlewareMode: true, hmr: false },
    logLevel: 'silent',
  });
  try {
    const served = await server.transformIndexHtml('/index.html', html);
    const page = policyOf(html);
    expect(page).toBeTruthy();
    expect(policyOf(served)).toBe(`${page}; style-src 'self' 'unsafe-inline'; connect-src 'self' ws://127.0.0.1:1420`);
  } finally {
    await server.close();
  }
});
