import { afterEach, describe, expect, it } from 'vitest';
import { removalRefusal } from '../../src/shared/paths';
import { setPlatform } from '../../src/shared/wording';

afterEach(() => setPlatform('macos'));

describe('what is not offered for the Trash', () => {
  // Where a Trash lies is the native side's to say: the page reads its mark and never the path.
  it.each([
    ['marked by the native side', { path: '/home/ann/data/Trash/files/old.iso', in_trash: true }, 'It is already in the Trash.'],
    ['marked, anywhere', { path: '/srv/backups/x', in_trash: true }, 'It is already in the Trash.'],
    ['reading like a Trash, unmarked', { path: '/home/ann/.local/share/Trash/files/old.iso' }, null],
    ["reading like a volume's Trash, unmarked", { path: '/media/ann/usb/.Trash-1000/files/clip.mp4', in_trash: false }, null],
    ['a plain item', { path: '/home/ann/Downloads/a' }, null],
  ])('%s', (_, item, reason) => {
    setPlatform('linux');
    expect(removalRefusal(item)).toBe(reason);
  });

  it('gives the unreadable name first, whatever the mark', () => {
    setPlatform('linux');
    expect(removalRefusal({ path: '/home/ann/data/Trash/files/\uFFFD', in_trash: true })).toMatch(/^Its name is not valid text/);
    expect(removalRefusal({ path: '/home/ann/\uFFFD' })).toMatch(/Use Files instead\.$/);
  });
});
