import { afterEach, describe, expect, it } from 'vitest';
import { keyCap, platformText, setPlatform, word, wording } from '../../src/shared/wording';

afterEach(() => setPlatform('macos'));

describe('wording', () => {
  const keys = ['device', 'trash', 'trashVerb', 'fileManager', 'processViewer', 'energyLabel', 'processorLabel', 'contextClick'] as const;

  it.each([
    ['macos', ['This Mac', 'Trash', 'Move to Trash', 'Finder', 'Activity Monitor', 'Energy impact', 'Chip', 'right-click or two-finger tap']],
    ['linux', ['This Computer', 'Trash', 'Move to Trash', 'Files', 'System Monitor', 'Energy impact', 'Processor', 'right-click']],
    ['windows', ['This Mac', 'Trash', 'Move to Trash', 'Finder', 'Activity Monitor', 'Energy impact', 'Chip', 'right-click or two-finger tap']],
    [undefined, ['This Mac', 'Trash', 'Move to Trash', 'Finder', 'Activity Monitor', 'Energy impact', 'Chip', 'right-click or two-finger tap']],
  ])('the answer %s gives its row', (answer, texts) => {
    setPlatform(answer);
    expect(keys.map((k) => word(k))).toEqual(texts);
    expect(keys.map((k) => wording[k])).toEqual(texts);
  });

  it('looks a word up when it is read, never ahead of time', () => {
    const table = wording;
    setPlatform('linux');
    expect(table.fileManager).toBe('Files');
    setPlatform('macos');
    expect(table.fileManager).toBe('Finder');
  });

  it('shows Linux counterparts of Mac texts and places, and every other text as written', () => {
    setPlatform('linux');
    expect(platformText('Scan Full Mac')).toBe('Scan Whole Disk');
    expect(platformText('Movies')).toBe('Videos');
    expect(platformText('Library caches')).toBe('Caches');
    // Where a place lies (the Trash's too) is the native side's answer, never a text of this table.
    expect(platformText('Library/Caches')).toBe('Library/Caches');
    expect(platformText('.Trash')).toBe('.Trash');
    expect(platformText('Scan Home')).toBe('Scan Home');
    expect(keyCap('⌘F')).toBe('Ctrl F');
    expect(keyCap('Esc')).toBe('Esc');
    setPlatform('macos');
    expect(platformText('Scan Full Mac')).toBe('Scan Full Mac');
    expect(platformText('Movies')).toBe('Movies');
    expect(keyCap('⌘F')).toBe('⌘F');
  });
});
