// Category colours and the folder-tile colours derived from a folder's name.

export const categoryKeys = ['video', 'audio', 'image', 'document', 'developer', 'archive', 'app', 'other'] as const;

export type CategoryKey = (typeof categoryKeys)[number];

interface PaletteRow {
  label: string;
  hue: number;
  saturation: number;
}

export const categoryPalette: Readonly<Record<CategoryKey, PaletteRow>> = {
  video: { label: 'Video', hue: 8, saturation: 52 },
  audio: { label: 'Audio', hue: 322, saturation: 38 },
  image: { label: 'Image', hue: 34, saturation: 55 },
  document: { label: 'Document', hue: 212, saturation: 44 },
  developer: { label: 'Developer', hue: 156, saturation: 32 },
  archive: { label: 'Archive', hue: 266, saturation: 38 },
  app: { label: 'App', hue: 189, saturation: 42 },
  other: { label: 'Other', hue: 220, saturation: 9 },
};

function hsl(h: number, s: number, l: number): string {
  return `hsl(${h} ${s}% ${l}%)`;
}

/** The key of a category index; anything outside 0..7 (or no number at all) is `other`. */
export function categoryKey(index: number | null | undefined): CategoryKey {
  if (typeof index === 'number' && Number.isInteger(index) && index >= 0 && index < categoryKeys.length) {
    return categoryKeys[index];
  }
  return 'other';
}

function row(key: string): PaletteRow {
  return categoryPalette[(key in categoryPalette ? key : 'other') as CategoryKey];
}

export function categoryLabel(key: string): string {
  return row(key).label;
}

export function categorySwatch(key: string): string {
  const r = row(key);
  return hsl(r.hue, r.saturation, 62);
}

export function leafColor(index: number | null | undefined, depth: number): string {
  const r = categoryPalette[categoryKey(index)];
  return hsl(r.hue, r.saturation, Math.min(68, 45 + 3 * depth));
}

export function nameHue(name: string): number {
  let h = 0;
  for (let i = 0; i < name.length; i++) h = (h * 31 + name.charCodeAt(i)) % 100000;
  return (h * 47) % 360;
}

export interface ContainerColors {
  fill: string;
  header: string;
  border: string;
  label: string;
}

export function containerColors(name: string, depth: number): ContainerColors {
  const hue = nameHue(name);
  const r = 11 + 3.5 * depth;
  return {
    fill: hsl(hue, 20, r),
    header: hsl(hue, 26, r + 13),
    border: hsl(hue, 46, r + 34),
    label: hsl(hue, 22, 92),
  };
}

export const categoryLegend: ReadonlyArray<{ key: CategoryKey; label: string; swatch: string }> = categoryKeys.map(
  (key) => ({ key, label: categoryPalette[key].label, swatch: categorySwatch(key) }),
);
