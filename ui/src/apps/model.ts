// What the view works out from the list, the detail and the ticks: the visible rows, the figures,
// the targets of an uninstall and the texts that speak of them.
import { freedBytes, freedUnreadable, type Freed } from '../shared/commands';
import { formatBytes, formatCount, formatDate, freesText, unreadableInside } from '../shared/format';
import type { AppDetail, AppIcons, AppInfo, RelatedItem } from '../shared/types';
import { platformText, wording } from '../shared/wording';

export type SortKey = 'size' | 'name';

/** The applications that pass the filter and the System chip, in the chosen order (stable sorts). */
export function visibleApps(apps: readonly AppInfo[] | null, filterText: string, sortKey: SortKey, showSystem: boolean): AppInfo[] {
  if (!apps) return [];
  const key = filterText.trim().toLowerCase();
  const shown = apps.filter(
    (a) =>
      (showSystem || !a.system) &&
      (key === '' || a.name.toLowerCase().includes(key) || a.bundle_id.toLowerCase().includes(key)),
  );
  if (sortKey === 'name') return shown.sort((a, b) => a.name.localeCompare(b.name));
  return shown.sort((a, b) => b.size - a.size);
}

export const sizeOf = (items: readonly { size: number }[]) => items.reduce((sum, item) => sum + item.size, 0);

/** The ticked support items of the detail, in answer order. */
export function tickedItems(detail: AppDetail | null, ticked: ReadonlySet<string>): RelatedItem[] {
  if (!detail) return [];
  return detail.related.filter((r) => ticked.has(r.path));
}

export const removablePaths = (detail: AppDetail) => detail.related.filter((r) => r.removable).map((r) => r.path);

/** What an uninstall hands over beside the bundle: the ticked items it may remove, in answer order. */
export const uninstallTargets = (detail: AppDetail, ticked: ReadonlySet<string>) =>
  tickedItems(detail, ticked).filter((r) => r.removable);

const PNG_URL = /^data:image\/png;base64,[A-Za-z0-9+/]*={0,2}$/;

/** Only PNG data URLs are ever used as an image source; anything else keeps the lettered tile. */
export function pngIcons(answer: unknown): AppIcons {
  // No prototype, so no bundle path can read an inherited member.
  const icons: AppIcons = Object.create(null) as AppIcons;
  if (!answer || typeof answer !== 'object') return icons;
  for (const [path, url] of Object.entries(answer as Record<string, unknown>)) {
    if (typeof url === 'string' && PNG_URL.test(url)) icons[path] = url;
  }
  return icons;
}

/** The lettered tile of an application without an icon: a hue from its name and its first letter. */
export function fallbackTile(name: string): { hue: number; letter: string } {
  let hue = 0;
  for (const ch of name) hue = (hue * 31 + ch.charCodeAt(0)) % 360;
  const trimmed = name.trim();
  return { hue, letter: trimmed === '' ? '?' : trimmed.charAt(0).toUpperCase() };
}

export const rowMeta = (app: AppInfo) => (app.system ? 'System · ' : '') + (app.version === '' ? '-' : app.version);

export const headMeta = (app: AppInfo) =>
  (app.version === '' ? '' : `Version ${app.version} · `) +
  `${formatCount(app.file_count)} files · installed ${formatDate(app.modified)}`;

const locations = (n: number) => `${n} ${n === 1 ? 'location' : 'locations'}`;

export interface Figure {
  label: string;
  value: string;
  sub?: string;
  accent?: boolean;
}

/** The four figures over the support items. */
export function detailFigures(detail: AppDetail, ticked: ReadonlySet<string>): Figure[] {
  const { app, related, total_size } = detail;
  const picked = tickedItems(detail, ticked);
  return [
    { label: 'Application', value: formatBytes(app.size) },
    { label: 'Support files', value: formatBytes(total_size - app.size), sub: locations(related.length) },
    { label: 'Total footprint', value: formatBytes(total_size), accent: true },
    app.system
      ? { label: 'Frees on uninstall', value: formatBytes(0), sub: platformText('protected by macOS') }
      : {
          label: 'Frees on uninstall',
          value: formatBytes(app.size + sizeOf(picked)),
          sub: `${picked.length} of ${related.length} selected`,
        },
  ];
}

export function confirmText(detail: AppDetail, ticked: ReadonlySet<string>): string {
  const { name } = detail.app;
  const n = uninstallTargets(detail, ticked).length;
  const picked = tickedItems(detail, ticked);
  const estimate = detail.app.size + sizeOf(picked);
  const unreadable = picked.reduce((sum, item) => sum + (item.unreadable ?? 0), 0);
  const trash = wording.trash;
  return (
    `Move “${name}” and ${n} support ${n === 1 ? 'item' : 'items'} to the ${trash}?\n\n` +
    `${freesText(estimate, unreadable)} Everything goes to the ${trash}, so it can be put back until you empty it.`
  );
}

export const removedText = (name: string, freed: Freed) => {
  const unreadable = freedUnreadable(freed);
  const bytes = formatBytes(freedBytes(freed));
  return unreadable
    ? `Removed ${name} and freed at least ${bytes} to the ${wording.trash}; ${unreadableInside(unreadable)}.`
    : `Removed ${name} and freed ${bytes} to the ${wording.trash}.`;
};

const PARTLY = /^Freed \d+ bytes, but these could not be removed:\n/;

/**
 * The targets a partly failed uninstall did not name as failed: those are gone (moved, or already
 * missing). Any other error moved nothing. A target whose path appears as a failure line, even by
 * coincidence, counts as still there.
 */
export function goneAfterFailure(error: string, targets: readonly string[]): string[] {
  if (!PARTLY.test(error)) return [];
  return targets.filter((t) => !error.includes(`\n${t}: `));
}
