/** A place under the home folder, with exactly one separator between them. */
export function joinHome(home: string, relative: string): string {
  const base = home.replace(/\/+$/, '');
  return `${base}/${relative.replace(/^\/+/, '')}`;
}
