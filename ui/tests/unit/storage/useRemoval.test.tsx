import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Node } from '../../../src/shared/types';
import { setPlatform } from '../../../src/shared/wording';
import { useRemoval } from '../../../src/storage/useRemoval';
import { installStandInBridge, type StandInBridge } from '../../support/standInBridge';

const node = (path: string, extra: Partial<Node> = {}): Node => ({
  name: path.split('/').pop()!,
  path,
  size: 2 ** 20,
  is_dir: false,
  file_count: 1,
  category: 7,
  ...extra,
});

let bridge: StandInBridge;
beforeEach(() => {
  setPlatform('linux');
  bridge = installStandInBridge();
});
afterEach(() => setPlatform('macos'));

function removal() {
  const events = { setMessage: vi.fn(), real: (n: Node) => n, onDiskChanged: vi.fn(), rescanRoot: vi.fn(), clearTicks: vi.fn() };
  const { result } = renderHook(() => useRemoval(events));
  return { ...result.current, events };
}

describe('the storage view\'s removal, whichever control asks', () => {
  // Every control of the view already leaves these out; the removal itself refuses them too.
  const plain = node('/home/ann/plain.iso');
  it.each([
    ['marked as lying in a Trash', node('/home/ann/data/Trash/files/old.iso', { in_trash: true }), 'It is already in the Trash.'],
    ['with a name that is not valid text', node('/home/ann/odd\uFFFD'), /not valid text/],
  ])('asks nothing and sends nothing for an item %s', async (_, item, reason) => {
    const { removeNode, removeTicked, events } = removal();
    for (const ask of [() => removeNode(item), () => removeTicked([plain, item])]) {
      // Not awaited: a removal that asks would wait for the dialog's answer.
      void ask();
      await act(async () => {});
      expect(events.setMessage).toHaveBeenLastCalledWith({ kind: 'error', text: expect.stringMatching(reason) });
    }
    expect(bridge.calls.map((c) => c.cmd)).toEqual([]);
    expect(events.rescanRoot).not.toHaveBeenCalled();
  });

  it('asks before moving what may go', async () => {
    const { removeNode } = removal();
    void removeNode(plain);
    await act(async () => {});
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['plugin:dialog|message']);
  });
});
