import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BinnyMascot, BlockyMascot } from '../../src/shared/icons';

describe('the mascots without acceleration', () => {
  const mascot = () => document.querySelector('svg.mascot')!;
  const end = (target: Element, type = 'animationend') => act(() => void target.dispatchEvent(new Event(type)));
  afterEach(() => document.documentElement.classList.remove('unaccelerated'));

  it('greet once per view per run, however often the view is shown again', () => {
    document.documentElement.classList.add('unaccelerated');
    const first = render(<BlockyMascot view="greet-once" />);
    end(mascot(), 'animationstart');
    expect(mascot().classList.contains('resting')).toBe(false);
    // An inner part's end is not the greeting's.
    end(mascot().querySelector('.mascot-wave')!);
    expect(mascot().classList.contains('resting')).toBe(false);
    end(mascot());
    expect(mascot().classList.contains('resting')).toBe(true);
    first.unmount();
    render(<BlockyMascot view="greet-once" />);
    expect(mascot().classList.contains('resting')).toBe(true);
    cleanup();
    // Another view's mascot has its own greeting; shown again before it ended, it does not replay.
    let sight: (entries: { isIntersecting: boolean }[]) => void = () => {};
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        constructor(callback: typeof sight) {
          sight = callback;
        }
        observe() {}
        disconnect() {}
      },
    );
    render(<BinnyMascot view="greet-other" />);
    end(mascot(), 'animationstart');
    act(() => sight([{ isIntersecting: true }]));
    expect(mascot().classList.contains('resting')).toBe(false);
    act(() => sight([{ isIntersecting: false }]));
    act(() => sight([{ isIntersecting: true }]));
    expect(mascot().classList.contains('resting')).toBe(true);
    vi.unstubAllGlobals();
  });

  it('greet every time with acceleration on', () => {
    render(<BlockyMascot view="greet-accelerated" />);
    end(mascot(), 'animationstart');
    end(mascot(), 'animationstart');
    end(mascot());
    expect(mascot().classList.contains('resting')).toBe(false);
  });
});
