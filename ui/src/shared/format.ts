// Every number, size, path, date and duration the page shows is written by these.

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB', 'PB'] as const;

function isNumber(n: unknown): n is number {
  return typeof n === 'number' && Number.isFinite(n);
}

/** Size text, 1024-based; no carry into the next unit after rounding (1048575 is "1024 KB"). */
export function formatBytes(n: number | null | undefined): string {
  if (!isNumber(n) || n <= 0) return '0 B';
  // Compare with powers of 1024 rather than taking logarithms, which misjudge values just
  // under a boundary (2^50 - 1 would come out as a petabyte).
  let unit = 0;
  let scale = 1;
  while (unit < UNITS.length - 1 && n >= scale * 1024) {
    scale *= 1024;
    unit += 1;
  }
  const value = n / scale;
  const text = value < 10 && unit > 0 ? (Math.round(value * 10) / 10).toFixed(1) : String(Math.round(value));
  return `${text} ${UNITS[unit]}`;
}

/** How many folders inside a measured item could not be read, in the words the scan uses. */
export const unreadableInside = (n: number) =>
  n === 1 ? '1 folder inside could not be read' : `${formatCount(n)} folders inside could not be read`;

/**
 * A measured size: exact as formatBytes writes it, or, when `unreadable` folders inside could not
 * be read, a lower bound that says so ("at least 1.0 MB; 1 folder inside could not be read").
 */
export function measuredBytes(bytes: number, unreadable = 0): string {
  if (!unreadable) return formatBytes(bytes);
  return `at least ${formatBytes(bytes)}; ${unreadableInside(unreadable)}`;
}

/** A confirmation's estimate: "This frees about 1.0 MB.", or a lower bound that says why. */
export const freesText = (bytes: number, unreadable = 0) =>
  unreadable ? `This frees at least ${formatBytes(bytes)}; ${unreadableInside(unreadable)}.` : `This frees about ${formatBytes(bytes)}.`;

/** A size shown in little room: "≥ 1.0 MB" when it is only a lower bound. */
export const measuredShort = (bytes: number, unreadable = 0) =>
  unreadable ? `≥ ${formatBytes(bytes)}` : formatBytes(bytes);

/** The integer with the locale's digit grouping. */
export function formatCount(n: number, locale?: string): string {
  return new Intl.NumberFormat(locale, { maximumFractionDigits: 0 }).format(n);
}

export function formatRate(n: number | null | undefined): string {
  return `${formatBytes(n)}/s`;
}

/** Writes a value that may arrive as null (or non-finite) as "-". */
export function orDash<T>(value: T | null | undefined, write: (v: T) => string): string {
  if (value === null || value === undefined) return '-';
  if (typeof value === 'number' && !Number.isFinite(value)) return '-';
  return write(value);
}

/** The path with a leading home folder shown as "~" (only at a component boundary). */
export function tildePath(path: string, home: string): string {
  if (!home) return path;
  const h = home.replace(/\/+$/, '');
  if (!h) return path;
  if (path === h) return '~';
  if (path.startsWith(h + '/')) return '~' + path.slice(h.length);
  return path;
}

/** `tildePath` shortened to its first and last two components. */
export function shortPath(path: string, home: string): string {
  const shown = tildePath(path, home);
  const pieces = shown.split('/').filter((p) => p !== '');
  if (pieces.length <= 3) return shown;
  return `${pieces[0]}/…/${pieces.slice(-2).join('/')}`;
}

/** A short local date of Unix seconds, or "-". */
export function formatDate(s: number | null | undefined, locale?: string): string {
  if (!isNumber(s) || s === 0) return '-';
  return new Date(s * 1000).toLocaleDateString(locale, { year: 'numeric', month: 'short', day: 'numeric' });
}

export function formatUptime(s: number): string {
  const days = Math.floor(s / 86400);
  const hours = Math.floor((s % 86400) / 3600);
  const minutes = Math.floor((s % 3600) / 60);
  if (days > 0) return `${days}d ${hours}h`;
  if (hours > 0) return `${hours}h ${minutes}m`;
  return `${minutes}m`;
}

export function formatMinutes(m: number): string {
  const hours = Math.floor(m / 60);
  const rest = m % 60;
  if (hours > 0) return `${hours}h ${rest}m`;
  return `${rest}m`;
}

/** The caption under the left end of a history chart. */
export function formatAge(s: number): string {
  if (s >= 120) return `${Math.round(s / 60)} MIN AGO`;
  if (s >= 60) return '1 MIN AGO';
  return `${Math.max(1, Math.round(s))}S AGO`;
}

export function batteryColor(p: number): string {
  if (p <= 10) return 'var(--red)';
  if (p <= 20) return 'var(--orange)';
  if (p <= 50) return 'var(--yellow)';
  return 'var(--green)';
}

export function formatWatts(w: number | null | undefined, signed = false): string {
  if (!isNumber(w)) return '-';
  const sign = signed && w > 0 ? '+' : '';
  // A tiny negative reading rounds to zero and must not show as "-0.0".
  const text = w.toFixed(1) === '-0.0' ? '0.0' : w.toFixed(1);
  return `${sign}${text} W`;
}
