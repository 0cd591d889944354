import { describe, expect, it } from 'vitest';
import {
  categoryKey,
  categoryLabel,
  categoryLegend,
  categorySwatch,
  containerColors,
  leafColor,
  nameHue,
} from '../../src/shared/palette';

describe('category palette', () => {
  it('names indices 0..7 and maps anything else to other', () => {
    expect([0, 1, 2, 3, 4, 5, 6, 7].map(categoryKey)).toEqual([
      'video', 'audio', 'image', 'document', 'developer', 'archive', 'app', 'other',
    ]);
    for (const bad of [8, -1, undefined, null, 2.5, Number.NaN]) expect(categoryKey(bad as number)).toBe('other');
    expect(categorySwatch(categoryKey(8))).toBe('hsl(220 9% 62%)');
  });

  it('gives labels, swatches and the legend in category order', () => {
    expect(categoryLabel('developer')).toBe('Developer');
    expect(categorySwatch('video')).toBe('hsl(8 52% 62%)');
    expect(categoryLegend.map((e) => e.key).join(',')).toBe('video,audio,image,document,developer,archive,app,other');
    expect(categoryLegend[2]).toEqual({ key: 'image', label: 'Image', swatch: 'hsl(34 55% 62%)' });
  });

  it('lightens leaves with depth up to 68%', () => {
    expect(leafColor(0, 1)).toBe('hsl(8 52% 48%)');
    expect(leafColor(0, 4)).toBe('hsl(8 52% 57%)');
    expect(leafColor(0, 20)).toBe('hsl(8 52% 68%)');
    expect(leafColor(42, 0)).toBe('hsl(220 9% 45%)');
  });
});

describe('folder colours', () => {
  it('hashes names by UTF-16 code units, reduced after every unit', () => {
    expect(nameHue('')).toBe(0);
    expect(nameHue('a')).toBe((97 * 47) % 360);
    expect(nameHue('ab')).toBe(((97 * 31 + 98) * 47) % 360);
    // Reference computed with the modulus applied after each step.
    const long = 'x'.repeat(10000) + '😀';
    let h = 0;
    for (let i = 0; i < long.length; i++) h = (h * 31 + long.charCodeAt(i)) % 100000;
    expect(nameHue(long)).toBe((h * 47) % 360);
    expect(Number.isInteger(nameHue(long))).toBe(true);
  });

  it('darkens by depth: depth 2 uses 18%, 31% and 52%', () => {
    const hue = nameHue('Projects');
    expect(containerColors('Projects', 2)).toEqual({
      fill: `hsl(${hue} 20% 18%)`,
      header: `hsl(${hue} 26% 31%)`,
      border: `hsl(${hue} 46% 52%)`,
      label: `hsl(${hue} 22% 92%)`,
    });
    expect(containerColors('Projects', 1).fill).toBe(`hsl(${hue} 20% 14.5%)`);
    expect(containerColors('Projects', 3).header).toBe(`hsl(${hue} 26% 34.5%)`);
  });
});
