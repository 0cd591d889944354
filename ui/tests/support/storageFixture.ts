// A home folder as `scan_directory` would answer it: folders sized by what they hold plus what
// the scan pruned, some folders delivered without children, categories summed over the tree.
import type { CategoryStat, Node, ScanResult } from '../../src/shared/types';

const KEYS = ['video', 'audio', 'image', 'document', 'developer', 'archive', 'app', 'other'];
const GB = 2 ** 30;
const MB = 2 ** 20;

/** The identity the scan lists an entry with: a number of its own for each path. */
export function identityOf(path: string, isDir: boolean): string {
  let n = 7;
  for (const ch of path) n = (n * 31 + ch.codePointAt(0)!) % 1000000007;
  return `2049:${n}:${isDir ? 'd' : 'f'}`;
}

type Spec = [name: string, size: number, category: number] | [name: string, Spec[], pruned?: number, unloaded?: boolean];

function build(parent: string, spec: Spec): Node {
  const path = parent === '/' ? `/${spec[0]}` : `${parent}/${spec[0]}`;
  if (typeof spec[1] === 'number') {
    const size = Math.round(spec[1]);
    return { name: spec[0], path, size, is_dir: false, file_count: 1, category: spec[2] as number, identity: identityOf(path, false) };
  }
  const kids = (spec[1] as Spec[]).map((s) => build(path, s));
  kids.sort((a, b) => b.size - a.size);
  const pruned = Math.round((spec[2] as number | undefined) ?? 0);
  const size = kids.reduce((s, k) => s + k.size, 0) + pruned;
  const fileCount = kids.reduce((s, k) => s + k.file_count, 0) + Math.round(pruned / (40 * 1024));
  const sums = new Map<number, number>();
  kids.forEach((k) => sums.set(k.category, (sums.get(k.category) ?? 0) + k.size));
  let category = kids[0]?.category ?? 7;
  let best = 0;
  for (const [c, s] of sums) if (s > best) [category, best] = [c, s];
  const node: Node = { name: spec[0], path, size, is_dir: true, file_count: fileCount, category, identity: identityOf(path, true) };
  if (!spec[3] && kids.length) node.children = kids;
  return node;
}

function totals(node: Node, into: CategoryStat[]): void {
  if (!node.children) {
    into[node.category].bytes += node.size;
    into[node.category].count += node.file_count;
    return;
  }
  const rest = node.size - node.children.reduce((s, c) => s + c.size, 0);
  into[7].bytes += rest;
  node.children.forEach((c) => totals(c, into));
}

const homeSpec: Spec = [
  'ann',
  [
    ['Videos', [
      ['Holiday 2023.mov', 6.2 * GB, 0],
      ['Wedding edit final.mp4', 4.1 * GB, 0],
      ['Screen Recordings', [['demo-1.webm', 820 * MB, 0], ['demo-2.webm', 610 * MB, 0], ['standup.webm', 240 * MB, 0]], 40 * MB],
      ['drone-footage-raw.mkv', 2.7 * GB, 0],
      ['clips', [['a.mp4', 300 * MB, 0], ['b.mp4', 210 * MB, 0]], 0, true],
    ], 12 * MB],
    ['Downloads', [
      ['debian-12.5.0-amd64-DVD-1.iso', 3.7 * GB, 5],
      ['ubuntu-24.04-desktop-amd64.iso', 5.7 * GB, 5],
      ['photos-export.zip', 1.3 * GB, 5],
      ['Quarterly report 2024.pdf', 18 * MB, 3],
      ['node-v20.tar.xz', 26 * MB, 5],
      ['😀 party invite 🎉.png', 4 * MB, 2],
      ['setup-tools', [['installer.AppImage', 180 * MB, 6], ['README.txt', 1 * MB, 3]], 2 * MB],
    ], 90 * MB],
    ['Projects', [
      ['website', [['node_modules', 1.1 * GB, 4], ['dist', 140 * MB, 4], ['src', [['app.tsx', 2 * MB, 4]], 30 * MB]], 5 * MB],
      ['engine', [['build', [['libengine.a', 620 * MB, 4], ['engine', 210 * MB, 6]], 300 * MB], ['.git', [['pack-1.pack', 480 * MB, 4]], 60 * MB], ['assets', [['textures.tar', 350 * MB, 5]], 10 * MB]], 40 * MB],
      ['notebooks', [['data.csv', 240 * MB, 3], ['model.bin', 900 * MB, 7]], 8 * MB],
    ], 20 * MB],
    ['Pictures', [
      ['2024', [['IMG_0001.jpg', 9 * MB, 2], ['IMG_0002.jpg', 8 * MB, 2], ['raw', [['DSC0001.nef', 45 * MB, 2], ['DSC0002.nef', 44 * MB, 2], ['DSC0003.nef', 46 * MB, 2]], 800 * MB]], 1.4 * GB],
      ['2023', [['album.zip', 700 * MB, 5]], 1.1 * GB],
      ['Wallpapers', [['aurora.png', 24 * MB, 2], ['mountains.jpg', 12 * MB, 2]], 60 * MB],
    ], 30 * MB],
    ['.cache', [
      ['pip', [['http', [['wheels', 640 * MB, 5]], 90 * MB]], 20 * MB],
      ['chromium', [['Default', [['Cache_Data', 780 * MB, 7]], 70 * MB]], 30 * MB],
      ['thumbnails', [['large', 120 * MB, 2], ['normal', 60 * MB, 2]], 4 * MB],
      ['yarn', [['v6', 950 * MB, 4]], 0],
    ], 60 * MB],
    ['Music', [
      ['Albums', [['Kind of Blue', [['So What.flac', 64 * MB, 1], ['Blue in Green.flac', 42 * MB, 1]], 180 * MB], ['Random Access Memories', [['Giorgio.flac', 110 * MB, 1]], 420 * MB]], 40 * MB],
      ['podcast-episode-212.mp3', 88 * MB, 1],
    ], 10 * MB],
    ['Documents', [
      ['Taxes', [['2023 return.pdf', 3 * MB, 3], ['receipts.zip', 140 * MB, 5]], 12 * MB],
      ['thesis-draft-v14.docx', 46 * MB, 3],
      ['Scans', [['passport.pdf', 6 * MB, 3]], 0, true],
    ], 80 * MB],
    ['.local', [['share', [['Trash', [['files', [['old-backup.tar.gz', 1.9 * GB, 5]], 0]], 0], ['Steam', [['steamapps', 7.4 * GB, 6]], 200 * MB]], 60 * MB]], 10 * MB],
    ['Desktop', [['notes.txt', 1 * MB, 3], ['mockup.fig', 85 * MB, 7]], 3 * MB],
  ],
  280 * MB,
];

export function homeScan(home = '/home'): ScanResult {
  const tree = build(home, homeSpec);
  const categories = KEYS.map((key) => ({ key, bytes: 0, count: 0 }));
  totals(tree, categories);
  return { tree, categories, elapsed_ms: 412 };
}

export { GB, MB };
