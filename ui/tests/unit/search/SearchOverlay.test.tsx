import { act, fireEvent, render, renderHook, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SearchOverlay } from '../../../src/search/SearchOverlay';
import { useSearch } from '../../../src/search/useSearch';
import type { SearchHit, SearchResults } from '../../../src/shared/types';
import { setPlatform } from '../../../src/shared/wording';
import { installStandInBridge, type StandInBridge } from '../../support/standInBridge';

const hit = (path: string, size: number, category: number, isDir = false): SearchHit => ({
  name: path.split('/').pop()!,
  path,
  size,
  is_dir: isDir,
  category,
  modified: 1700000000,
  identity: `2049:${path.length}:${isDir ? 'd' : 'f'}`,
});

const answer = (hits: SearchHit[], truncated = false, scanned = hits.length): SearchResults => ({ hits, scanned, truncated });

const HOME = '/home/ann';
const film = hit(`${HOME}/film.mkv`, 3 * 2 ** 20, 0);
const thesis = hit(`${HOME}/docs/thesis.pdf`, 2 ** 20, 3);
const projects = hit(`${HOME}/projects`, 4096, 7, true);
const inside = hit(`${HOME}/projects/notes.txt`, 4096, 3);
const beside = hit(`${HOME}/projects-old`, 8192, 7, true);

let bridge: StandInBridge;
let refresh: ReturnType<typeof vi.fn<() => void>>;
let close: ReturnType<typeof vi.fn<() => void>>;

beforeEach(() => {
  vi.useFakeTimers();
  bridge = installStandInBridge();
  refresh = vi.fn<() => void>();
  close = vi.fn<() => void>();
  setPlatform('linux');
});
afterEach(() => {
  vi.useRealTimers();
  setPlatform('macos');
});

const open = (home = HOME) => render(<SearchOverlay home={home} refreshDiskStats={refresh} onClose={close} />);
const field = () => screen.getByPlaceholderText('Search every file on this computer…');
const type = (text: string) => fireEvent.change(field(), { target: { value: text } });
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));
const settle = () => act(async () => {});
const searches = () => bridge.calls.filter((c) => c.cmd === 'search_files');
const names = () => screen.queryAllByRole('option').map((o) => o.querySelector('.search-row-name')!.textContent);
const summary = () => screen.getByRole('status').textContent;
const spinning = () => screen.queryByRole('progressbar', { name: 'Searching' }) !== null;

async function searchFor(text: string, result: SearchResults) {
  type(text);
  await wait(250);
  bridge.answer('search_files', result);
  await settle();
}

describe('requests', () => {
  it('sends one request once typing pauses, with the trimmed text and the whole machine', async () => {
    open();
    expect(document.activeElement).toBe(field());
    type('re');
    await wait(200);
    type('  rep ');
    await wait(249);
    expect(searches()).toHaveLength(0);
    await wait(1);
    expect(searches().map((c) => c.args)).toEqual([{ query: 'rep', scope: '' }]);
    expect(spinning()).toBe(true);
    bridge.answer('search_files', answer([film]));
    await settle();
    expect(spinning()).toBe(false);
    expect(names()).toEqual(['film.mkv']);
  });

  it.each([['a'], ['  a  '], ['']])('sends nothing for %j and shows the hint', async (text) => {
    open();
    type(text);
    await wait(1000);
    expect(searches()).toHaveLength(0);
    expect(screen.getByText('Search by file name')).toBeTruthy();
    expect(screen.getByText(/file name index/)).toBeTruthy();
  });

  it('applies only the newest answer, and only it stops the spinner', async () => {
    open();
    type('abc');
    await wait(250);
    type('abcd');
    await wait(250);
    expect(searches()).toHaveLength(2);
    searches()[1].answer(answer([thesis]));
    await settle();
    expect(names()).toEqual(['thesis.pdf']);
    searches()[0].answer(answer([film]));
    await settle();
    expect(names()).toEqual(['thesis.pdf']);

    type('abcde');
    await wait(250);
    searches()[2].fail('late');
    type('abcdef');
    await wait(250);
    await settle();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(spinning()).toBe(true);
    expect(names()).toEqual(['thesis.pdf']);
  });

  it('searches the same text again in the home folder, which is offered only once known', async () => {
    const { unmount } = open('');
    expect((screen.getByRole('button', { name: 'Home folder' }) as HTMLButtonElement).disabled).toBe(true);
    unmount();
    open();
    expect(screen.getByRole('button', { name: 'Whole disk' }).getAttribute('aria-pressed')).toBe('true');
    await searchFor('film', answer([film]));
    fireEvent.click(screen.getByRole('button', { name: 'Home folder' }));
    await wait(250);
    expect(searches().map((c) => c.args)).toEqual([
      { query: 'film', scope: '' },
      { query: 'film', scope: HOME },
    ]);
  });

  it('keeps a failure on screen until the next request is sent', async () => {
    open();
    type('film');
    await wait(250);
    bridge.fail('search_files', 'Could not run plocate: No such file or directory (os error 2)');
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('Could not run plocate: No such file or directory (os error 2)');
    type('f');
    await wait(250);
    expect(screen.getByRole('alert')).toBeTruthy();
    type('fi');
    await wait(250);
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('the answer on the page', () => {
  it('filters by type without asking again, and counts no folder in the total', async () => {
    open();
    type('ject');
    await wait(250);
    bridge.answer('search_files', answer([film, thesis, projects]));
    await settle();
    expect(summary()).toBe('3 shown · 4.0 MB');
    expect(screen.getAllByText('Folder')).toHaveLength(1);

    fireEvent.click(screen.getByRole('button', { name: 'Image' }));
    expect(summary()).toBe('No matching files.');
    fireEvent.click(screen.getByRole('button', { name: 'Document' }));
    expect(names()).toEqual(['thesis.pdf']);
    fireEvent.click(screen.getByRole('button', { name: 'Clear' }));
    expect(names()).toEqual(['film.mkv', 'thesis.pdf', 'projects']);
    expect(searches()).toHaveLength(1);
  });

  it('says when the answer is the largest of a capped list', async () => {
    open();
    await searchFor('film', answer([film], true, 4000));
    expect(summary()).toBe('1 shown · 3.0 MB · largest of the first 4,000 matches');
  });

  it('shows each hit as an option with its actions beside it, the parent folder under the name', async () => {
    open();
    await searchFor('thesis', answer([thesis]));
    const option = screen.getByRole('option');
    expect(within(option).queryAllByRole('button')).toHaveLength(0);
    expect(document.querySelectorAll('button button, [role="option"] button')).toHaveLength(0);
    expect(option.querySelector('.search-row-path')!.textContent).toBe('~/docs');
    expect(option.querySelector('.search-row-path')!.getAttribute('title')).toBe(thesis.path);

    fireEvent.click(option);
    expect(option.getAttribute('aria-selected')).toBe('true');
    fireEvent.doubleClick(option);
    fireEvent.keyDown(option, { key: 'Enter' });
    fireEvent.click(screen.getByRole('button', { name: 'Reveal thesis.pdf in Files' }));
    expect(bridge.pending('reveal_in_finder').map((c) => c.args)).toEqual(Array(3).fill({ path: thesis.path }));
  });

  it('moves between hits with the arrow keys and chooses with Space', async () => {
    open();
    await searchFor('is', answer([film, thesis]));
    const [first, second] = screen.getAllByRole('option');
    first.focus();
    fireEvent.keyDown(first, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(second);
    fireEvent.keyDown(second, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(second);
    fireEvent.keyDown(second, { key: ' ' });
    expect(second.getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(second, { key: 'ArrowUp' });
    expect(document.activeElement).toBe(first);
  });
});

describe('removal', () => {
  const trash = async (name: string) => {
    fireEvent.click(screen.getByRole('button', { name: `Move to Trash: ${name}` }));
    await settle();
    return bridge.pending('plugin:dialog|message')[0];
  };

  it('asks with the size of a file, moves it after OK and drops only it', async () => {
    open();
    await searchFor('film', answer([film, thesis]));
    const ask = await trash('film.mkv');
    expect(ask.args).toMatchObject({
      message: `Move “film.mkv” (3.0 MB) to the Trash?\n\n${film.path}`,
      title: 'Confirm delete',
      kind: 'warning',
    });
    ask.answer('Ok');
    await settle();
    bridge.answer('delete_to_trash', 3 * 2 ** 20);
    await settle();
    expect(bridge.calls.find((c) => c.cmd === 'delete_to_trash')!.args).toEqual({ paths: [film.path], identities: [film.identity] });
    expect(names()).toEqual(['thesis.pdf']);
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it('names a folder as one and takes what the index found inside it along', async () => {
    open();
    await searchFor('proj', answer([inside, projects, beside]));
    const ask = await trash('projects');
    expect(ask.args.message).toBe(`Move the folder “projects” and everything in it to the Trash?\n\n${projects.path}`);
    ask.answer('Ok');
    await settle();
    bridge.answer('delete_to_trash', 8192);
    await settle();
    expect(names()).toEqual(['projects-old']);
  });

  it('leaves "No matching files." after the last hit goes, and does nothing on Cancel', async () => {
    open();
    await searchFor('film', answer([film]));
    (await trash('film.mkv')).answer('Cancel');
    await settle();
    expect(bridge.pending('delete_to_trash')).toHaveLength(0);
    (await trash('film.mkv')).answer('Ok');
    await settle();
    bridge.answer('delete_to_trash', 1);
    await settle();
    expect(summary()).toBe('No matching files.');
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it('shows a failed move in place of the body, the hit kept', async () => {
    open();
    await searchFor('film', answer([film]));
    (await trash('film.mkv')).answer('Ok');
    await settle();
    bridge.fail('delete_to_trash', 'Failed to trash /home/ann/film.mkv: denied');
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('Failed to trash /home/ann/film.mkv: denied');
    expect(screen.queryAllByRole('option')).toHaveLength(0);
    expect(refresh).not.toHaveBeenCalled();
    type('films');
    await wait(250);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(names()).toEqual(['film.mkv']);
  });
});

describe('a hit in a Trash', () => {
  // plocate indexes the home Trash; the native side marks such hits, and none is offered.
  const old = { ...hit(`${HOME}/data/Trash/files/film.mkv`, 2 ** 30, 0), in_trash: true };

  it('offers no way to the Trash, says why, and sends nothing when pressed', async () => {
    open();
    await searchFor('film', answer([old, film]));
    const [marked, plain] = screen.getAllByRole('button', { name: 'Move to Trash: film.mkv' }) as HTMLButtonElement[];
    expect([marked.disabled, marked.title]).toEqual([true, 'It is already in the Trash.']);
    expect([plain.disabled, plain.title]).toEqual([false, 'Move to Trash']);
    fireEvent.click(marked);
    await settle();
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['search_files']);
  });

  it('is refused by the removal itself, whoever asks', async () => {
    const { result } = renderHook(() => useSearch(HOME, refresh));
    void result.current.remove(old);
    await settle();
    expect(bridge.calls).toHaveLength(0);
    expect(result.current.error).toBe('It is already in the Trash.');
  });
});

describe('a hit whose name is not valid text', () => {
  // Sent back, the page's text of the name (U+FFFD for its bad bytes) would name another item.
  const odd = hit(`${HOME}/clip\uFFFD.mkv`, 2 ** 20, 0);

  it('dims its way to the Trash and says why over it, where the pointer lands', async () => {
    open();
    await searchFor('clip', answer([odd]));
    const remove = screen.getByRole('button', { name: `Move to Trash: ${odd.name}` }) as HTMLButtonElement;
    expect(remove.disabled).toBe(true);
    // A disabled button takes no pointer: its holder does, and carries the reason.
    expect(remove.parentElement!.className).toBe('why-not');
    expect(remove.parentElement!.getAttribute('title')).toMatch(
      /^Its name is not valid text, so it cannot be moved from here\. Use \S+ instead\.$/,
    );
  });
});

describe('closing', () => {
  it('closes on Escape, on the backdrop and on ×, not on a click inside', () => {
    const { container } = open();
    fireEvent.click(screen.getByRole('dialog'));
    expect(close).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(container.querySelector('.search-overlay')!);
    fireEvent.click(screen.getByRole('button', { name: 'Close search' }));
    expect(close).toHaveBeenCalledTimes(3);
  });
});
