import { afterEach, describe, expect, it } from 'vitest';
import { isInTrash, removalRefusal } from '../../src/shared/paths';
import { setPlatform } from '../../src/shared/wording';

afterEach(() => setPlatform('macos'));

describe('what lies in a Trash', () => {
  // [platform, path, home, in a Trash]
  it.each([
    ['linux', '/home/ann/.local/share/Trash', '/home/ann', true],
    ['linux', '/home/ann/.local/share/Trash/files/old.iso', '/home/ann', true],
    ['linux', '/home/ann/.local/share/Trash/info/old.iso.trashinfo', '/home/ann/', true],
    ['linux', '/home/ann/.local/share/TrashCan/x', '/home/ann', false],
    ['linux', '/home/ann/.local/share/Trash2', '/home/ann', false],
    ['linux', '/home/ann/.Trash/x', '/home/ann', false],
    ['linux', '/home/ann/Downloads/Trash/x', '/home/ann', false],
    // a volume's own: per user, shared with the user's number below it, and the Mac's
    ['linux', '/media/ann/usb/.Trash-1000/files/clip.mp4', '/home/ann', true],
    ['linux', '/media/ann/usb/.Trash-1000', '', true],
    ['linux', '/media/ann/usb/.Trash/1000/files/x', '/home/ann', true],
    ['linux', '/media/ann/usb/.Trash//1000', '/home/ann', true],
    ['linux', '/media/ann/usb/.Trashes/501/x', '/home/ann', true],
    ['linux', '/media/ann/usb/.Trash-abc/x', '/home/ann', false],
    ['linux', '/media/ann/usb/.Trash-/x', '/home/ann', false],
    ['linux', '/media/ann/usb/.Trash/notes', '/home/ann', false],
    ['linux', '/media/ann/usb/.Trash', '/home/ann', false],
    ['linux', '/media/ann/usb/1000', '/home/ann', false],
    ['macos', '/Users/ann/.Trash/old.dmg', '/Users/ann', true],
    ['macos', '/Users/ann/.local/share/Trash/x', '/Users/ann', false],
    ['macos', '/Volumes/usb/.Trashes/501/x', '/Users/ann', true],
  ])('%s: %s (home %s) is in a Trash: %s', (platform, path, home, inside) => {
    setPlatform(platform);
    expect(isInTrash(path, home)).toBe(inside);
  });

  it('gives the reason that stands for the way to the Trash, the unreadable name first', () => {
    setPlatform('linux');
    expect(removalRefusal('/home/ann/.local/share/Trash/files/a', '/home/ann')).toBe('It is already in the Trash.');
    expect(removalRefusal('/home/ann/.local/share/Trash/files/\uFFFD', '/home/ann')).toMatch(/^Its name is not valid text/);
    expect(removalRefusal('/home/ann/Downloads/a', '/home/ann')).toBeNull();
  });
});
