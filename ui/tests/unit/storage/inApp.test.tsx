import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { App } from '../../../src/shell/App';
import { setPlatform } from '../../../src/shared/wording';
import { installStandInBridge, type StandInBridge } from '../../support/standInBridge';
import { homeScan, identityOf } from '../../support/storageFixture';

let bridge: StandInBridge;

beforeEach(() => {
  setPlatform('linux');
  bridge = installStandInBridge();
});
afterEach(() => setPlatform('macos'));

const storage = () => within(document.querySelector('main.stage.storage-stage') as HTMLElement);
const storageSidebar = () => within(document.querySelector('aside.storage-sidebar') as HTMLElement);
const crumbs = () => Array.from(document.querySelectorAll('.crumb')).map((c) => c.textContent);

describe('the storage view inside the page', () => {
  it('keeps its level, filter and display while another view is shown, and asks the disk again after a removal', async () => {
    render(<App />);
    await act(async () => {
      bridge.answer('home_dir', '/home/ann');
      bridge.answer('has_full_disk_access', true);
      bridge.answer('is_translocated', false);
      bridge.answer('disk_stats', { name: 'root', total: 100 * 2 ** 30, used: 50 * 2 ** 30, available: 50 * 2 ** 30 });
    });
    fireEvent.click(storageSidebar().getByRole('button', { name: 'Scan Home' }));
    expect(bridge.pending('scan_directory')[0].args).toEqual({ path: '/home/ann' });
    await act(async () => bridge.answer('scan_directory', homeScan('/home')));
    fireEvent.doubleClick(document.querySelector('.cell.container')!.firstElementChild!);
    expect(crumbs()).toEqual(['ann', 'Videos']);
    fireEvent.click(storage().getByRole('tab', { name: 'List' }));
    fireEvent.click(storage().getByRole('button', { name: 'Video' }));

    fireEvent.click(storageSidebar().getByRole('tab', { name: 'Apps' }));
    expect(document.querySelector('main.stage.storage-stage')!.hasAttribute('hidden')).toBe(true);
    // Escape while the view is hidden does not go up.
    fireEvent.keyDown(window, { key: 'Escape' });
    const apps = Array.from(document.querySelectorAll('aside.sidebar')).find((a) => !(a as HTMLElement).hidden)!;
    fireEvent.click(within(apps as HTMLElement).getByRole('tab', { name: 'Storage' }));
    expect(crumbs()).toEqual(['ann', 'Videos']);
    expect(storage().getByRole('tab', { name: 'List' }).getAttribute('aria-selected')).toBe('true');
    expect(storage().getByText('Video Only')).toBeTruthy();

    fireEvent.click(screen.getByRole('checkbox', { name: 'Select Holiday 2023.mov' }));
    fireEvent.click(storage().getByRole('button', { name: 'Move to Trash' }));
    await act(async () => {});
    await act(async () => bridge.answer('plugin:dialog|message', 'Ok'));
    // The identity the scan listed it with rides along: the native side moves it only while it is that entry.
    const holiday = '/home/ann/Videos/Holiday 2023.mov';
    expect(bridge.pending('delete_to_trash')[0].args).toEqual({ paths: [holiday], identities: [identityOf(holiday, false)] });
    await act(async () => bridge.answer('delete_to_trash', 6 * 2 ** 30));
    expect(bridge.pending('disk_stats')).toHaveLength(1);
    expect(bridge.pending('scan_directory')[0].args).toEqual({ path: '/home/ann' });
    await act(async () => bridge.answer('scan_directory', homeScan('/home')));
    expect(crumbs()).toEqual(['ann']);
    expect(storage().getByRole('status').textContent).toContain('Freed 6.0 GB. Moved to the Trash.');
    expect(storage().getByText('Video Only')).toBeTruthy();
  });
});
