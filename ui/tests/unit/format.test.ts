import { describe, expect, it } from 'vitest';
import {
  batteryColor,
  formatAge,
  formatBytes,
  formatCount,
  formatDate,
  formatMinutes,
  formatRate,
  formatUptime,
  formatWatts,
  orDash,
  shortPath,
  tildePath,
} from '../../src/shared/format';

describe('formatBytes', () => {
  const KiB = 1024;
  const PiB = 2 ** 50;
  it.each([
    [0, '0 B'],
    [512, '512 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [10199, '10.0 KB'], // 9.96 KB: the decimal is chosen before rounding
    [10239, '10.0 KB'],
    [10240, '10 KB'],
    [1048575, '1024 KB'], // no carry into the next unit
    [1048576, '1.0 MB'],
    [123456789, '118 MB'],
    [5 * 2 ** 30, '5.0 GB'],
    [1.25 * KiB, '1.3 KB'], // halves away from zero
    [PiB - 1, '1024 TB'],
    [PiB, '1.0 PB'],
    [3 * 2 ** 60, '3072 PB'], // 3 EiB stays in PB
  ])('%d bytes is %s', (n, text) => {
    expect(formatBytes(n)).toBe(text);
  });

  it.each([[null], [undefined], [-5], [Number.NaN], [Number.POSITIVE_INFINITY]])('%s is 0 B', (n) => {
    expect(formatBytes(n as number)).toBe('0 B');
  });

  it('writes rates with /s', () => {
    expect(formatRate(0)).toBe('0 B/s');
    expect(formatRate(1536)).toBe('1.5 KB/s');
  });
});

describe('orDash', () => {
  it('writes null, missing and non-finite numbers as "-"', () => {
    expect([null, undefined, Number.NaN, Infinity].map((v) => orDash(v, formatBytes))).toEqual(['-', '-', '-', '-']);
    expect(orDash(2048, formatBytes)).toBe('2.0 KB');
    expect(orDash(0, (v) => v.toFixed(2))).toBe('0.00');
  });
});

describe('paths', () => {
  const home = '/Users/ann';
  it.each([
    ['/Users/ann/Projects/site/build/cache', '~/…/build/cache'],
    ['/Users/ann/Projects/site', '~/Projects/site'],
    ['/Library/Application Support/Foo/Bar', 'Library/…/Foo/Bar'],
    ['/Users/ann/a/b', '~/a/b'], // three pieces after the substitution: unchanged
    ['/Users/ann/a/b/c', '~/…/b/c'], // four pieces
    ['/Users/ann', '~'],
  ])('shortPath(%s) is %s', (path, shown) => {
    expect(shortPath(path, home)).toBe(shown);
  });

  it.each([
    ['/Users/ann/x', '/Users/ann', '~/x'],
    ['/Users/ann/x', '/Users/ann/', '~/x'], // the home folder's trailing slash is ignored
    ['/Users/ann', '/Users/ann/', '~'],
    ['/Users/annie/x', '/Users/ann', '/Users/annie/x'], // a sibling folder is not home
    ['/Users/bobby', '/Users/bob', '/Users/bobby'],
    ['/Users/ann/x', '', '/Users/ann/x'],
    ['/etc/x', '/', '/etc/x'],
  ])('tildePath(%s, %s) is %s', (path, h, shown) => {
    expect(tildePath(path, h)).toBe(shown);
  });
});

describe('counts and dates under a pinned locale and time zone', () => {
  it('groups digits', () => {
    expect(formatCount(12345, 'en-US')).toBe('12,345');
    expect(formatCount(0, 'en-US')).toBe('0');
  });

  it('writes a short local date, or "-"', () => {
    expect(process.env.TZ).toBe('UTC');
    expect(formatDate(1709596800, 'en-US')).toBe('Mar 5, 2024');
    expect(formatDate(1709596799, 'en-US')).toBe('Mar 4, 2024');
    expect(formatDate(0, 'en-US')).toBe('-');
    expect(formatDate(null, 'en-US')).toBe('-');
  });
});

describe('durations', () => {
  it.each([
    [0, '0m'],
    [59, '0m'],
    [3700, '1h 1m'],
    [86400, '1d 0h'],
    [90061, '1d 1h'],
  ])('formatUptime(%d) is %s', (s, text) => expect(formatUptime(s)).toBe(text));

  it.each([
    [0, '0m'],
    [59, '59m'],
    [125, '2h 5m'],
  ])('formatMinutes(%d) is %s', (m, text) => expect(formatMinutes(m)).toBe(text));

  it.each([
    [0, '1S AGO'],
    [0.4, '1S AGO'],
    [30, '30S AGO'],
    [59.4, '59S AGO'],
    [60, '1 MIN AGO'],
    [119, '1 MIN AGO'],
    [120, '2 MIN AGO'],
    [150, '3 MIN AGO'], // halves up
    [3600, '60 MIN AGO'],
  ])('formatAge(%d) is %s', (s, text) => expect(formatAge(s)).toBe(text));
});

describe('battery and power', () => {
  it.each([
    [0, 'var(--red)'],
    [10, 'var(--red)'],
    [10.5, 'var(--orange)'],
    [20, 'var(--orange)'],
    [50, 'var(--yellow)'],
    [51, 'var(--green)'],
    [100, 'var(--green)'],
  ])('batteryColor(%d) is %s', (p, colour) => expect(batteryColor(p)).toBe(colour));

  it.each([
    [2, true, '+2.0 W'],
    [-1.5, false, '-1.5 W'],
    [-1.5, true, '-1.5 W'],
    [0, true, '0.0 W'],
    [-0.01, false, '0.0 W'],
    [12.345, false, '12.3 W'],
    [null, true, '-'],
    [Number.NaN, false, '-'],
  ])('formatWatts(%s, %s) is %s', (w, signed, text) => expect(formatWatts(w, signed)).toBe(text));
});
