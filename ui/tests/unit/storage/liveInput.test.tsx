import { fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LiveInput } from '../../../src/shared/liveInput';
import type { Node } from '../../../src/shared/types';
import { TileMenu } from '../../../src/storage/TileMenu';

const node: Node = { name: 'clips', path: '/home/ann/clips', size: 2048, is_dir: true, file_count: 2, category: 0 };

describe('a tile menu drawn out of sight', () => {
  let seen: string[] = [];
  const onWindow = (e: KeyboardEvent) => seen.push(e.key);
  afterEach(() => {
    window.removeEventListener('keydown', onWindow);
    seen = [];
  });

  // [drawn as, Escape reaches the page's own listeners, the menu closes, focus goes into it]
  it.each([
    ['live', true, false, true, true],
    ['out of sight', false, true, false, false],
  ] as const)('a %s menu: where Escape, presses and focus go', (_, live, reaches, closes, focuses) => {
    window.addEventListener('keydown', onWindow);
    const outside = document.createElement('button');
    document.body.append(outside);
    outside.focus();
    const onClose = vi.fn();
    const view = render(
      <LiveInput.Provider value={live}>
        <TileMenu node={node} x={10} y={10} onOpen={vi.fn()} onReveal={vi.fn()} onTrash={vi.fn()} onClose={onClose} />
      </LiveInput.Provider>,
    );
    expect(document.activeElement?.getAttribute('role') === 'menuitem').toBe(focuses);
    fireEvent.keyDown(document.body, { key: 'Escape' });
    fireEvent.mouseDown(outside);
    fireEvent.blur(window);
    expect(seen).toEqual(reaches ? ['Escape'] : []);
    expect(onClose.mock.calls.length > 0).toBe(closes);
    // Focus moved by the user meanwhile is left where they put it when the menu goes.
    const elsewhere = document.createElement('button');
    document.body.append(elsewhere);
    elsewhere.focus();
    view.unmount();
    expect(document.activeElement).toBe(live ? outside : elsewhere);
    outside.remove();
    elsewhere.remove();
  });
});
