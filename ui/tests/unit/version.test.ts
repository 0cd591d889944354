import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { productVersion } from '../../src/shared/version';

test('the page carries the version the native side is built with', () => {
  // The tests run from ui/, beside the repository's VERSION file one folder up.
  const source = readFileSync(join(process.cwd(), '..', 'VERSION'), 'utf8').trim();
  expect(productVersion).toBe(source);
  expect(productVersion).toMatch(/^\d+\.\d+\.\d+$/);
});
