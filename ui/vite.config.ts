import { readFileSync } from 'node:fs';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

// The product's version, from the repository's one VERSION file (the native side reads it too).
const version = readFileSync(new URL('../VERSION', import.meta.url), 'utf8').trim();

// The product's public issue tracker: a build setting, handed in by the CMake build
// (ZELVO_ISSUE_TRACKER_ADDRESS). Page tests and `npm run dev` get the build's default.
const issueTracker = process.env.ZELVO_ISSUE_TRACKER_ADDRESS || 'https://issues.example.org/zelvo';

// Dates in the page tests are written in a pinned time zone.
process.env.TZ = 'UTC';

// `npm run dev`: the page for a development build of the application (ZELVO_DEV_SERVER), which
// expects it exactly here.
const devServer = { host: '127.0.0.1', port: 1420 };

// The entry document's policy admits the page's own files only. The development server's client
// also puts the styles in <style> elements and keeps a WebSocket to the server for hot reload: the
// policy it serves allows those two, of the server's own origin only. Neither directive is in the
// document's policy (a repeated directive would be ignored).
function devServerPolicy(): Plugin {
  const extra = `; style-src 'self' 'unsafe-inline'; connect-src 'self' ws://${devServer.host}:${devServer.port}`;
  return {
    name: 'zelvo-dev-server-policy',
    apply: 'serve',
    transformIndexHtml(html) {
      const policy = /(<meta http-equiv="Content-Security-Policy" content="[^"]*)"/;
      if (!policy.test(html)) throw new Error('index.html carries no content-security policy');
      return html.replace(policy, `$1${extra}"`);
    },
  };
}

export default defineConfig({
  plugins: [devServerPolicy()],
  // Relative asset paths keep the page working wherever the shell serves it from.
  base: './',
  oxc: { jsx: { runtime: 'automatic' } },
  define: { __ZELVO_VERSION__: JSON.stringify(version), __ZELVO_ISSUE_TRACKER__: JSON.stringify(issueTracker) },
  build: { outDir: 'dist', emptyOutDir: true },
  server: { ...devServer, strictPort: true },
  test: {
    // Every skipped test is named with its reason at the end of the run.
    reporters: ['default', './tests/support/skipReasons.ts'],
    projects: [
      {
        extends: true,
        test: {
          name: 'page',
          environment: 'jsdom',
          // The whole-page tests take a few seconds when the machine is shared with other builds.
          testTimeout: 20000,
          include: ['tests/unit/**/*.test.{ts,tsx}'],
          setupFiles: ['tests/support/setup.ts'],
        },
      },
      {
        // Drives Debian's chromium against the built page.
        extends: true,
        test: {
          name: 'browser',
          environment: 'node',
          include: ['tests/browser/**/*.test.{ts,tsx}'],
          // Each file builds the page, and Vite refuses two builds of one project at once.
          fileParallelism: false,
          testTimeout: 60000,
          hookTimeout: 120000,
        },
      },
    ],
  },
});
