import { defineConfig } from 'vitest/config';

// Dates in the page tests are written in a pinned time zone.
process.env.TZ = 'UTC';

export default defineConfig({
  // Relative asset paths keep the page working wherever the shell serves it from.
  base: './',
  oxc: { jsx: { runtime: 'automatic' } },
  build: { outDir: 'dist', emptyOutDir: true },
  test: {
    projects: [
      {
        extends: true,
        test: {
          name: 'page',
          environment: 'jsdom',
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
          testTimeout: 60000,
          hookTimeout: 120000,
        },
      },
    ],
  },
});
