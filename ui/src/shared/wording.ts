// Texts that name a platform place or program. The page asks `platform` once before its first
// render; every lookup happens where the text is shown, so nothing copies a word ahead of time.

export type Platform = 'macos' | 'linux';

export type WordKey =
  | 'device'
  | 'trash'
  | 'trashVerb'
  | 'fileManager'
  | 'processViewer'
  | 'energyLabel'
  | 'processorLabel'
  | 'contextClick';

const wordingTable: Record<Platform, Record<WordKey, string>> = {
  macos: {
    device: 'This Mac',
    trash: 'Trash',
    trashVerb: 'Move to Trash',
    fileManager: 'Finder',
    processViewer: 'Activity Monitor',
    energyLabel: 'Energy impact',
    processorLabel: 'Chip',
    contextClick: 'right-click or two-finger tap',
  },
  linux: {
    device: 'This Computer',
    trash: 'Trash',
    trashVerb: 'Move to Trash',
    fileManager: 'Files',
    processViewer: 'System Monitor',
    energyLabel: 'Energy impact',
    // A PC names its processor; a touchpad's tap for the menu is the desktop's setting, not a given.
    processorLabel: 'Processor',
    contextClick: 'right-click',
  },
};

// Texts (and home-relative places) that name the Mac, Finder or a macOS folder, with what Linux
// shows instead. Every text not listed here is shown as written.
const linuxCounterparts: Record<string, string> = {
  'Scan Full Mac': 'Scan Whole Disk',
  'Whole Mac': 'Whole disk',
  'Search every file on this Mac…': 'Search every file on this computer…',
  ' searches every file on the Mac.': ' searches every file on the computer.',
  'Walking the filesystem in parallel. A whole-Mac scan can take a few minutes.':
    'Walking the filesystem in parallel. A whole-disk scan can take a few minutes.',
  'Uses the Spotlight index, so it answers in well under a second. Results are ranked largest first. Filter by type to narrow them down, then reveal or trash straight from here.':
    "Uses the system's file name index, so it answers in well under a second. Results are ranked largest first. Filter by type to narrow them down, then reveal or trash straight from here.",
  'Nothing to clean. Your Mac is tidy.': 'Nothing to clean. Your computer is tidy.',
  'Native macOS disk and system inspector': 'Native Linux disk and system inspector',
  'into the Mac': 'into the computer',
  'what the Mac is drawing': 'what the computer is drawing',
  macOS: 'Linux',
  'Quit is offered only where macOS will allow it': 'Quit is offered only where Linux will allow it',
  'protected by macOS': 'protected by the system',
  'This app ships with macOS.': 'This app ships with the system.',
  "Applications that ship with macOS can't be removed": "Applications that ship with the system can't be removed",
  'Include the applications that ship with macOS': 'Include the applications that ship with the system',
  " It's listed so you can see what it costs, but it can't be removed: macOS protects ":
    " It's listed so you can see what it costs, but it can't be removed: the system protects ",
  // The system view's lists: Linux measures them itself, with no program to wait for or to name.
  ' Reading per-process traffic… `nettop` waits out its own sampling window, so the first reading takes about five seconds.':
    " Reading per-process traffic… This reads the kernel's byte counters of every TCP connection; rates show from the next reading on.",
  ' Measuring energy impact… This samples the whole system twice, so it takes a few seconds. It then refreshes every ':
    " Measuring energy impact… This compares every process's processor time and wake-ups over one second, so it takes a moment. It then refreshes every ",
  // The energy note names the process viewer from the table; Linux's shows no such figure.
  [`, the same measure ${wordingTable.linux.processViewer} shows`]: ', estimated from processor time and wake-ups',
  // The labels of places under the home folder (where each leads is the native side's answer).
  Movies: 'Videos',
  'Library caches': 'Caches',
};

let current: Platform = 'macos';

/** Records the answer of `platform`; anything but "linux" keeps the Mac texts. */
export function setPlatform(answer: unknown): void {
  current = answer === 'linux' ? 'linux' : 'macos';
}

export function currentPlatform(): Platform {
  return current;
}

export function word(key: WordKey): string {
  return wordingTable[current][key];
}

/** The `wording` table for the platform the page runs on, looked up on every read. */
export const wording: Readonly<Record<WordKey, string>> = Object.freeze(
  Object.defineProperties(
    {},
    Object.fromEntries(
      (Object.keys(wordingTable.macos) as WordKey[]).map((k) => [k, { get: () => word(k), enumerable: true }]),
    ),
  ) as Record<WordKey, string>,
);

/** A Mac text, or its counterpart on the platform the page runs on. */
export function platformText(macText: string): string {
  if (current === 'linux') return linuxCounterparts[macText] ?? macText;
  return macText;
}

/** A key cap: "⌘F" reads "Ctrl F" where Control takes Command's place. */
export function keyCap(macCap: string): string {
  if (current !== 'linux') return macCap;
  return macCap.replace(/⌘\s*/g, 'Ctrl ').trimEnd();
}
