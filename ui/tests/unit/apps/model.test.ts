import { describe, expect, it } from 'vitest';
import { uninstallTargets } from '../../../src/apps/model';
import type { AppDetail, RelatedItem } from '../../../src/shared/types';

const rel = (path: string, removable: boolean): RelatedItem => ({
  path,
  kind: 'Caches',
  size: 4096,
  file_count: 1,
  removable,
  identity: `2049:${path.length}:d`,
});

describe('what an uninstall hands over', () => {
  // No control ticks an item the native side marked as not removable, but a tick set kept from an
  // earlier detail (or any future control) could hold one: this last layer never sends it.
  const cache = rel('/home/ann/Library/Caches/com.vendor.paint', true);
  const daemon = rel('/Library/LaunchDaemons/com.vendor.paint.helper.plist', false);
  const prefs = rel('/home/ann/Library/Preferences/com.vendor.paint.plist', true);
  const detail = {
    app: { name: 'Paint', path: '/Applications/Paint.app', bundle_id: 'com.vendor.paint', version: '1', size: 1, file_count: 1, system: false, modified: null },
    related: [cache, daemon, prefs],
    total_size: 3,
  } satisfies AppDetail;

  it.each([
    ['every item ticked', [cache.path, daemon.path, prefs.path], [cache, prefs]],
    ['only the one that is not removable', [daemon.path], []],
    ['a tick of a path the detail does not hold', ['/home/ann/Documents/thesis.pdf', prefs.path], [prefs]],
  ])('%s: only ticked removable items, in answer order, with their identities', (_, ticked, expected) => {
    expect(uninstallTargets(detail, new Set(ticked))).toEqual(expected);
  });
});
