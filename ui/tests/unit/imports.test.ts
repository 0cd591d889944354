// Imports run one way: the root (shell/) may use the views and shared/; a view folder uses shared/
// and itself; shared/ uses only itself. Read from the source files, so a stray import fails here.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, normalize, relative } from 'node:path';
import { fileURLToPath, URL as NodeURL } from 'node:url';
import { describe, expect, it } from 'vitest';

const srcRoot = fileURLToPath(new NodeURL('../../src/', import.meta.url));
const VIEW_FOLDERS = ['storage', 'apps', 'devfiles', 'system', 'search', 'notices'];

type Source = { path: string; text: string };

function sources(dir = srcRoot): Source[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = join(dir, entry.name);
    if (entry.isDirectory()) return sources(full);
    if (!/\.(ts|tsx)$/.test(entry.name)) return [];
    return [{ path: relative(srcRoot, full).split('\\').join('/'), text: readFileSync(full, 'utf8') }];
  });
}

/** The relative module names a file imports, re-exports or loads. */
function specifiers(text: string): string[] {
  const found: string[] = [];
  const patterns = [/\b(?:import|export)\s[^'"]*?\bfrom\s*['"]([^'"]+)['"]/g, /\bimport\s*['"]([^'"]+)['"]/g, /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g];
  for (const pattern of patterns) for (const m of text.matchAll(pattern)) found.push(m[1]);
  return found.filter((s) => s.startsWith('.'));
}

const folderOf = (path: string) => (path.includes('/') ? path.split('/')[0] : '');

/** Each import that breaks the rule, as "file -> imported". */
export function violations(files: Source[]): string[] {
  const out: string[] = [];
  for (const file of files) {
    const from = folderOf(file.path);
    for (const spec of specifiers(file.text)) {
      const target = normalize(join(dirname(file.path), spec)).split('\\').join('/');
      const to = folderOf(target);
      const allowed = VIEW_FOLDERS.includes(from)
        ? to === from || to === 'shared'
        : from === 'shared'
          ? to === 'shared'
          : true;
      if (!allowed) out.push(`${file.path} -> ${target}`);
    }
  }
  return out;
}

describe('the direction of imports', () => {
  it('finds a view reaching into shell/ or into another view, and shared/ reaching up', () => {
    const files: Source[] = [
      { path: 'apps/AppsView.tsx', text: "import { App } from '../shell/App';\nimport { x } from '../shared/format';" },
      { path: 'devfiles/parts/List.tsx', text: "export { y } from '../../storage/model';\nimport './list.css';" },
      { path: 'search/SearchOverlay.tsx', text: "const m = import('../notices/AboutPanel');" },
      { path: 'shared/ViewFrame.tsx', text: "import type { ViewProps } from '../shell/views';" },
      { path: 'shell/App.tsx', text: "import { StorageView } from '../storage/StorageView';" },
    ];
    expect(violations(files)).toEqual([
      'apps/AppsView.tsx -> shell/App',
      'devfiles/parts/List.tsx -> storage/model',
      'search/SearchOverlay.tsx -> notices/AboutPanel',
      'shared/ViewFrame.tsx -> shell/views',
    ]);
  });

  it('holds for every file of the page', () => {
    const files = sources();
    expect(files.some((f) => f.path === 'storage/StorageView.tsx')).toBe(true);
    expect(violations(files)).toEqual([]);
  });

  it('names each native command in one place only', () => {
    const names = sources().flatMap((f) =>
      [...f.text.matchAll(/\binvokeCommand(?:<[^>]*>)?\(\s*['"]([^'"]+)['"]/g)].map((m) => ({ name: m[1], file: f.path })),
    );
    expect(names.length).toBeGreaterThan(5);
    const seen = new Map<string, string[]>();
    for (const { name, file } of names) seen.set(name, [...(seen.get(name) ?? []), file]);
    expect([...seen].filter(([, files]) => files.length > 1)).toEqual([]);
    // Views send their commands from their commands module, nowhere else.
    for (const { file } of names) {
      if (VIEW_FOLDERS.includes(folderOf(file))) expect(file).toMatch(/\/commands\.ts$/);
    }
  });
});
