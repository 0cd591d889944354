import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from '../../src/shell/App';
import { setPlatform } from '../../src/shared/wording';
import { installStandInBridge, type StandInBridge } from '../support/standInBridge';

// Stand-ins for the views whose own work lands later: each shows what the shell handed it and
// lets a test use the hooks a real view uses.
const viewLog: string[] = [];
let appsShouldThrow = false;

vi.mock('../../src/storage/StorageView', async () => {
  const { useViewKeys } = await import('../../src/shared/keys');
  const { SidebarHeader } = await import('../../src/shared/SidebarHeader');
  return {
    StorageView(props: {
      hidden: boolean;
      tab: 'storage';
      onTab: (id: string) => void;
      onSearch: () => void;
      home: string;
      disk: { name: string } | null;
      hasFda: boolean | null;
      onDiskChanged: () => void;
    }) {
      const [clicks, setClicks] = useState(0);
      useViewKeys(props.hidden, (e) => viewLog.push(`storage:${e.key}`));
      return (
        <aside className="sidebar" hidden={props.hidden} data-testid="storage">
          <SidebarHeader tab={props.tab} onTab={props.onTab as never} onSearch={props.onSearch} />
          <output data-testid="storage-facts">
            {JSON.stringify({ home: props.home, disk: props.disk?.name ?? null, hasFda: props.hasFda })}
          </output>
          <button onClick={() => setClicks(clicks + 1)}>kept {clicks}</button>
          <button onClick={props.onDiskChanged}>refresh disk</button>
          <input aria-label="a text field" />
        </aside>
      );
    },
  };
});

vi.mock('../../src/apps/AppsView', async () => {
  const { SidebarHeader } = await import('../../src/shared/SidebarHeader');
  const { useViewKeys } = await import('../../src/shared/keys');
  return {
    AppsView(props: { hidden: boolean; tab: 'apps'; onTab: (id: string) => void; onSearch: () => void }) {
      useViewKeys(props.hidden, (e) => viewLog.push(`apps:${e.key}`));
      if (appsShouldThrow) throw new Error('apps exploded');
      return (
        <aside className="sidebar" hidden={props.hidden} data-testid="apps">
          <SidebarHeader tab={props.tab} onTab={props.onTab as never} onSearch={props.onSearch} />
        </aside>
      );
    },
  };
});

let bridge: StandInBridge;

beforeEach(() => {
  viewLog.length = 0;
  appsShouldThrow = false;
  bridge = installStandInBridge();
});

afterEach(() => setPlatform('macos'));

function visible(testId: string) {
  return !screen.getByTestId(testId).hidden;
}

function facts() {
  return JSON.parse(screen.getByTestId('storage-facts').textContent ?? '{}');
}

async function settle() {
  await act(async () => {
    await Promise.resolve();
  });
}

describe('start-up', () => {
  it('asks each question once and applies answers in whatever order they arrive', async () => {
    render(<App />);
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['home_dir', 'has_full_disk_access', 'is_translocated', 'disk_stats']);
    expect(facts()).toEqual({ home: '', disk: null, hasFda: null });

    await act(async () => bridge.answer('disk_stats', { name: 'root', total: 10, used: 4, available: 6 }));
    expect(facts()).toEqual({ home: '', disk: 'root', hasFda: null });
    await act(async () => bridge.answer('is_translocated', false));
    await act(async () => bridge.answer('has_full_disk_access', true));
    await act(async () => bridge.answer('home_dir', '/home/ann'));
    expect(facts()).toEqual({ home: '/home/ann', disk: 'root', hasFda: true });
  });

  it('keeps the page working when every start-up question is rejected', async () => {
    render(<App />);
    await act(async () => {
      for (const cmd of ['home_dir', 'has_full_disk_access', 'is_translocated', 'disk_stats']) bridge.fail(cmd, 'boom');
    });
    expect(facts()).toEqual({ home: '', disk: null, hasFda: null });
    expect(screen.queryByRole('alert')).toBeNull();

    // The view switch and the search trigger still work.
    fireEvent.click(within(screen.getByTestId('storage')).getByRole('tab', { name: 'Apps' }));
    expect(visible('apps')).toBe(true);
    expect(visible('storage')).toBe(false);
    fireEvent.click(within(screen.getByTestId('apps')).getByRole('button', { name: /Search files/ }));
    expect(screen.getByRole('dialog', { name: 'Search files' })).toBeTruthy();
  });

  it('shows only the translocation notice once is_translocated answers true, even after the views rendered', async () => {
    render(<App />);
    expect(screen.getAllByRole('tablist', { name: 'View' }).length).toBeGreaterThan(0);
    await act(async () => bridge.answer('is_translocated', true));
    expect(screen.getByText('Zelvo needs to be opened from Applications')).toBeTruthy();
    expect(screen.queryByRole('tablist')).toBeNull();
    expect(screen.queryByTestId('storage')).toBeNull();

    // Control+F still sets the search state, which shows nothing here.
    fireEvent.keyDown(window, { key: 'f', ctrlKey: true });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.querySelector('.app')).toBeNull();
  });

  it('keeps only the newest disk figures when refreshes overlap', async () => {
    render(<App />);
    await act(async () => bridge.answer('disk_stats', { name: 'first', total: 1, used: 1, available: 0 }));
    fireEvent.click(screen.getByRole('button', { name: 'refresh disk' }));
    fireEvent.click(screen.getByRole('button', { name: 'refresh disk' }));
    const [older, newer] = bridge.pending('disk_stats');
    await act(async () => newer.answer({ name: 'after removal', total: 1, used: 0, available: 1 }));
    await act(async () => older.answer({ name: 'before removal', total: 1, used: 1, available: 0 }));
    expect(facts().disk).toBe('after removal');

    fireEvent.click(screen.getByRole('button', { name: 'refresh disk' }));
    await act(async () => bridge.fail('disk_stats', 'Could not read volume capacity'));
    expect(facts().disk).toBeNull();
  });
});

describe('views', () => {
  it('switches views by hiding them, so each keeps its state', async () => {
    render(<App />);
    const storage = screen.getByTestId('storage');
    fireEvent.click(within(storage).getByRole('button', { name: 'kept 0' }));
    fireEvent.click(within(storage).getByRole('tab', { name: 'System' }));
    expect(storage.hidden).toBe(true);
    const shownSidebars = [...document.querySelectorAll('aside.sidebar')].filter((a) => !(a as HTMLElement).hidden);
    expect(shownSidebars).toHaveLength(1);
    expect(within(shownSidebars[0] as HTMLElement).getByRole('tab', { name: 'System' }).getAttribute('aria-selected')).toBe('true');
    fireEvent.click(within(shownSidebars[0] as HTMLElement).getByRole('tab', { name: 'Storage' }));
    expect(within(storage).getByRole('button', { name: 'kept 1' })).toBeTruthy();
  });

  it('shows a fault inside the failing view only', async () => {
    appsShouldThrow = true;
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<App />);
    quiet.mockRestore();
    expect(visible('storage')).toBe(true);
    fireEvent.click(within(screen.getByTestId('storage')).getByRole('tab', { name: 'Apps' }));
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toContain('apps exploded');
    // Its fallback keeps the view switch, so the user can leave.
    const appsSidebar = alert.closest('main')!.previousElementSibling as HTMLElement;
    fireEvent.click(within(appsSidebar).getByRole('tab', { name: 'Dev' }));
    expect(screen.getByRole('alert', { hidden: true }).closest('main')!.hidden).toBe(true);
    expect(screen.getByText('Developer files')).toBeTruthy();
  });
});

describe('keyboard routing', () => {
  it('Escape with an overlay open closes only the overlay', async () => {
    render(<App />);
    fireEvent.click(within(screen.getByTestId('storage')).getByRole('button', { name: /Search files/ }));
    expect(screen.getByRole('dialog', { name: 'Search files' })).toBeTruthy();
    const notCancelled = fireEvent.keyDown(screen.getByPlaceholderText('Search every file on this Mac…'), { key: 'Escape' });
    expect(notCancelled).toBe(false);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(viewLog).toEqual([]);

    // With no overlay open the shown view gets the key.
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(viewLog).toEqual(['storage:Escape']);
  });

  it('Escape with About and search both open closes both, and no view sees it', async () => {
    render(<App />);
    // The stand-in views have no footer; the real ones do, hidden or not.
    fireEvent.click(screen.getAllByRole('button', { name: 'About', hidden: true })[0]);
    fireEvent.keyDown(window, { key: 'f', ctrlKey: true });
    expect(screen.getByRole('dialog', { name: 'About Zelvo' })).toBeTruthy();
    expect(screen.getByRole('dialog', { name: 'Search files' })).toBeTruthy();
    viewLog.length = 0;
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(viewLog).toEqual([]);
  });

  it('About closes on its button and on a click around the card, not inside it', async () => {
    render(<App />);
    const about = () => screen.queryByRole('dialog', { name: 'About Zelvo' });
    fireEvent.click(screen.getAllByRole('button', { name: 'About', hidden: true })[0]);
    fireEvent.click(about()!);
    expect(about()).toBeTruthy();
    fireEvent.click(about()!.parentElement!);
    expect(about()).toBeNull();
    fireEvent.click(screen.getAllByRole('button', { name: 'About', hidden: true })[0]);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(about()).toBeNull();
  });

  it('Control+F and Command+F open search with the default prevented, also inside text fields', async () => {
    render(<App />);
    const field = screen.getByRole('textbox', { name: 'a text field' });
    expect(fireEvent.keyDown(field, { key: 'f', ctrlKey: true })).toBe(false);
    const search = screen.getByRole('textbox', { name: '' }) as HTMLInputElement;
    expect(screen.getByRole('dialog', { name: 'Search files' })).toBeTruthy();
    expect(document.activeElement).toBe(search);
    // Again, from inside the search field: it stays open and the default is still prevented.
    expect(fireEvent.keyDown(search, { key: 'F', metaKey: true })).toBe(false);
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    // A plain f is just typing.
    expect(fireEvent.keyDown(search, { key: 'f' })).toBe(true);
  });

  it('a hidden view never sees its keys', async () => {
    render(<App />);
    fireEvent.click(within(screen.getByTestId('storage')).getByRole('tab', { name: 'Apps' }));
    fireEvent.keyDown(document.body, { key: 'Escape' });
    fireEvent.keyDown(document.body, { key: 'Backspace' });
    expect(viewLog).toEqual(['apps:Escape', 'apps:Backspace']);
    fireEvent.click(within(screen.getByTestId('apps')).getByRole('tab', { name: 'Storage' }));
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(viewLog).toEqual(['apps:Escape', 'apps:Backspace', 'storage:Escape']);
  });
});

describe('Linux wording in the shell', () => {
  it('shows Ctrl F on the search trigger', async () => {
    setPlatform('linux');
    render(<App />);
    await settle();
    expect(within(screen.getByTestId('storage')).getByRole('button', { name: /Search files/ }).textContent).toBe(
      'Search filesCtrl F',
    );
  });
});

describe('window controls', () => {
  it('on Linux the strip carries minimize, maximize and close, each asking the shell', async () => {
    setPlatform('linux');
    render(<App />);
    await settle();
    const group = screen.getByRole('group', { name: 'Window' });
    const buttons = within(group).getAllByRole('button');
    expect(buttons.map((b) => b.getAttribute('aria-label'))).toEqual(['Minimize', 'Maximize', 'Close']);
    bridge.calls.length = 0;
    for (const b of buttons) fireEvent.click(b);
    expect(bridge.calls.map((c) => c.cmd)).toEqual([
      'plugin:window|minimize',
      'plugin:window|internal_toggle_maximize',
      'plugin:window|close',
    ]);
  });

  it('on the Mac the system draws them', async () => {
    render(<App />);
    await settle();
    expect(screen.queryByRole('group', { name: 'Window' })).toBeNull();
  });
});
