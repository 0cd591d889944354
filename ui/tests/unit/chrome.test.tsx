import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installDragRegions } from '../../src/shared/dragRegions';
import { SegmentedControl } from '../../src/shared/SegmentedControl';
import { SidebarHeader } from '../../src/shared/SidebarHeader';
import { installStandInBridge } from '../support/standInBridge';

const options = [
  { id: 'treemap', label: 'Treemap' },
  { id: 'list', label: 'List' },
  { id: 'other', label: 'Other' },
] as const;

describe('SegmentedControl', () => {
  it.each([
    ['treemap', 0],
    ['other', 2],
    ['missing', 0],
  ])('with value %s the thumb sits at index %d', (value, index) => {
    render(<SegmentedControl value={value as 'list'} options={options} onChange={() => {}} label="How to show this folder" />);
    const list = screen.getByRole('tablist', { name: 'How to show this folder' });
    const thumb = list.querySelector('.segmented-thumb') as HTMLElement;
    expect(thumb.style.transform).toBe(`translateX(${index * 100}%)`);
    const selected = screen.getAllByRole('tab').map((t) => t.getAttribute('aria-selected') === 'true');
    expect(selected).toEqual(options.map((o) => o.id === value));
    expect(screen.getAllByRole('tab').map((t) => t.className)).toEqual(
      options.map((o) => (o.id === value ? 'segment on' : 'segment')),
    );
  });

  it('reports the pressed option', () => {
    const onChange = vi.fn();
    render(<SegmentedControl value="treemap" options={options} onChange={onChange} label="x" />);
    fireEvent.click(screen.getByRole('tab', { name: 'List' }));
    expect(onChange).toHaveBeenCalledWith('list');
  });
});

describe('drag regions', () => {
  let remove: () => void = () => {};
  afterEach(() => remove());

  it('a press on the empty strip that moves drags the window, a double press maximises, controls are left alone', () => {
    const bridge = installStandInBridge();
    remove = installDragRegions();
    render(<SidebarHeader tab="storage" onTab={() => {}} onSearch={() => {}} />);
    const strip = document.querySelector('.titlebar')!;
    // A press alone, and one whose pointer stays within the threshold, drag nothing.
    fireEvent.mouseDown(strip, { button: 0, detail: 1, clientX: 100, clientY: 10 });
    fireEvent.mouseMove(document, { buttons: 1, clientX: 102, clientY: 11 });
    fireEvent.mouseUp(document);
    fireEvent.mouseMove(document, { buttons: 1, clientX: 140, clientY: 11 });
    expect(bridge.calls.map((c) => c.cmd)).toEqual([]);
    fireEvent.mouseDown(strip, { button: 0, detail: 1, clientX: 100, clientY: 10 });
    fireEvent.mouseMove(document, { buttons: 1, clientX: 106, clientY: 12 });
    fireEvent.mouseMove(document, { buttons: 1, clientX: 140, clientY: 12 });
    fireEvent.mouseDown(screen.getByText('Zelvo'), { button: 0, detail: 2 });
    // A third press of the series is not a double click; the fourth is the next one.
    fireEvent.mouseDown(strip, { button: 0, detail: 3 });
    fireEvent.mouseDown(strip, { button: 0, detail: 4 });
    fireEvent.mouseDown(strip, { button: 2, detail: 1 });
    fireEvent.mouseDown(screen.getByRole('tab', { name: 'Apps' }), { button: 0, detail: 1 });
    fireEvent.mouseDown(screen.getByRole('button', { name: /Search files/ }), { button: 0, detail: 1 });
    expect(bridge.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['plugin:window|start_dragging', {}],
      ['plugin:window|internal_toggle_maximize', {}],
      ['plugin:window|internal_toggle_maximize', {}],
    ]);
  });

  it('a refused drag is dropped silently', async () => {
    const bridge = installStandInBridge();
    bridge.alwaysFail('plugin:window|start_dragging', 'Command plugin:window|start_dragging not allowed by ACL');
    remove = installDragRegions();
    render(<SidebarHeader tab="storage" onTab={() => {}} onSearch={() => {}} />);
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    fireEvent.mouseDown(document.querySelector('.titlebar')!, { button: 0, detail: 1, clientX: 10, clientY: 10 });
    fireEvent.mouseMove(document, { buttons: 1, clientX: 30, clientY: 10 });
    await new Promise((r) => setTimeout(r, 0));
    process.off('unhandledRejection', unhandled);
    expect(unhandled).not.toHaveBeenCalled();
  });
});
