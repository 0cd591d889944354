import { afterEach, describe, expect, it, vi } from 'vitest';
import { installMotionPause, MOTION_PAUSED } from '../../src/shared/motion';

describe('endless motion while nobody watches', () => {
  let remove: (() => void) | undefined;
  afterEach(() => {
    remove?.();
    vi.restoreAllMocks();
    document.documentElement.classList.remove(MOTION_PAUSED);
  });

  it('pauses while the window is unfocused or hidden, and plays again once it is watched', () => {
    let focused = true;
    let visibility: DocumentVisibilityState = 'visible';
    vi.spyOn(document, 'hasFocus').mockImplementation(() => focused);
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
    const paused = () => document.documentElement.classList.contains(MOTION_PAUSED);

    remove = installMotionPause();
    expect(paused()).toBe(false);
    const steps: Array<[() => void, string, boolean]> = [
      [() => (focused = false), 'blur', true],
      [() => (focused = true), 'focus', false],
      [() => (visibility = 'hidden'), 'visibilitychange', true],
      // Shown again but still not focused (minimised, then restored behind another window).
      [() => ((visibility = 'visible'), (focused = false)), 'visibilitychange', true],
      [() => (focused = true), 'focus', false],
    ];
    for (const [change, event, want] of steps) {
      change();
      (event === 'visibilitychange' ? document : window).dispatchEvent(new Event(event));
      expect(paused(), event).toBe(want);
    }
  });

  it('starts paused in a window that opens unfocused, and stops listening once removed', () => {
    const hasFocus = vi.spyOn(document, 'hasFocus').mockReturnValue(false);
    remove = installMotionPause();
    expect(document.documentElement.classList.contains(MOTION_PAUSED)).toBe(true);
    remove();
    remove = undefined;
    hasFocus.mockReturnValue(true);
    window.dispatchEvent(new Event('focus'));
    expect(document.documentElement.classList.contains(MOTION_PAUSED)).toBe(true);
  });
});
