import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AboutPanel } from '../../../src/notices/AboutPanel';
import { issueReportUrl } from '../../../src/notices/issueReport';
import { setPlatform } from '../../../src/shared/wording';
import { productVersion } from '../../../src/shared/version';
import { installStandInBridge, type StandInBridge } from '../../support/standInBridge';

let bridge: StandInBridge;
beforeEach(() => {
  bridge = installStandInBridge();
});
afterEach(() => setPlatform('macos'));

function open() {
  const onClose = vi.fn();
  const view = render(<AboutPanel onClose={onClose} />);
  const card = screen.getByRole('dialog', { name: 'About Zelvo' });
  return { onClose, card, overlay: card.parentElement!, view };
}

describe('the About panel', () => {
  it('stays open for clicks inside the card, wherever they land', () => {
    const { onClose, card } = open();
    fireEvent.click(card);
    fireEvent.click(screen.getByRole('heading', { name: 'Zelvo' }));
    fireEvent.click(card.querySelector('.modal-text')!);
    fireEvent.click(within(card).getByText('Storage'));
    fireEvent.click(card.querySelector('.modal-list li:last-child')!);
    fireEvent.click(card.querySelector('svg')!);
    expect(onClose).not.toHaveBeenCalled();
  });

  it('closes on the dimmed area around the card and on its close button', () => {
    const { onClose, overlay } = open();
    expect(overlay.className).toBe('modal-overlay');
    fireEvent.click(overlay);
    expect(onClose).toHaveBeenCalledTimes(1);
    const close = screen.getByRole('button', { name: 'Close' });
    expect(close.textContent).toBe('×');
    fireEvent.click(close);
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('closes on Escape, which goes no further, and lets other keys through', () => {
    const { onClose, view } = open();
    const seen: string[] = [];
    const viewHandler = (e: KeyboardEvent) => seen.push(e.key);
    window.addEventListener('keydown', viewHandler);
    try {
      expect(fireEvent.keyDown(document.body, { key: 'Enter' })).toBe(true);
      expect(onClose).not.toHaveBeenCalled();
      expect(fireEvent.keyDown(document.body, { key: 'Escape' })).toBe(false);
      expect(onClose).toHaveBeenCalledTimes(1);
      expect(seen).toEqual(['Enter']);
      // Once closed, Escape is the views' again.
      view.unmount();
      fireEvent.keyDown(document.body, { key: 'Escape' });
      expect(onClose).toHaveBeenCalledTimes(1);
      expect(seen).toEqual(['Enter', 'Escape']);
    } finally {
      window.removeEventListener('keydown', viewHandler);
    }
  });

  it('is a modal dialog showing the product, its three views and the version', () => {
    const { card } = open();
    expect(card.getAttribute('aria-modal')).toBe('true');
    expect(card.querySelector('.modal-sub')!.textContent).toBe('Native macOS disk and system inspector');
    expect([...card.querySelectorAll('.modal-list li')].map((li) => li.textContent)).toEqual([
      'Storage: a fast scan of every file, exact totals per file type, zoom and filter, reveal or trash',
      'Apps: every bundle plus the support files it left behind, removed together and only ever to the Trash',
      'System: CPU, memory, network and battery, sampled once a second',
    ]);
    expect([...card.querySelectorAll('.modal-list strong')].map((b) => b.textContent)).toEqual(['Storage', 'Apps', 'System']);
    expect(card.querySelector('.modal-text')!.textContent).toBe(
      'Three views in one window: a map of everything on disk, an inventory of what your applications really cost, and live readings from the machine itself.',
    );
    expect(card.querySelector('.modal-foot')!.textContent).toBe(
      `Something broken or missing? Open an issue and it gets looked at. Version ${productVersion}.`,
    );
    expect(bridge.calls).toEqual([]);
  });

  it('names the system as the platform does', () => {
    setPlatform('linux');
    const { card } = open();
    expect(card.querySelector('.modal-sub')!.textContent).toBe('Native Linux disk and system inspector');
    expect(card.querySelector('.modal-list li:nth-child(2)')!.textContent).toMatch(/only ever to the Trash$/);
  });

  it('opens the pre-filled issue page with the default handler and says nothing when that fails', async () => {
    const { onClose } = open();
    const report = screen.getByRole('button', { name: 'Report an issue' });
    expect(report.className).toBe('btn primary');
    fireEvent.click(report);
    expect(bridge.calls.map((c) => [c.cmd, c.args])).toEqual([['plugin:opener|open_url', { url: issueReportUrl() }]]);
    await act(async () => bridge.fail('plugin:opener|open_url', 'No application is registered for https'));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('dialog', { name: 'About Zelvo' })).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    // It can be asked again, and a shell that drops the call altogether is silent too.
    fireEvent.click(report);
    await act(async () => bridge.pending('plugin:opener|open_url')[0].reject(new Error('dropped')));
    expect(bridge.calls).toHaveLength(2);
  });
});
