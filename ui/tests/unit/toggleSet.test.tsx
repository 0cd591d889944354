import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { toggled, useToggleSet, withAll } from '../../src/shared/toggleSet';

describe('sets the user turns items on and off in', () => {
  it('toggles one item and sets many, leaving the given set alone', () => {
    const start = new Set(['a', 'b']);
    expect([...toggled(start, 'a')]).toEqual(['b']);
    expect([...toggled(start, 'c')]).toEqual(['a', 'b', 'c']);
    expect([...withAll(start, ['c', 'd'], true)]).toEqual(['a', 'b', 'c', 'd']);
    expect([...withAll(start, ['a', 'x'], false)]).toEqual(['b']);
    expect([...start]).toEqual(['a', 'b']);
  });

  it('holds the set as state with functions that stay the same', () => {
    const { result } = renderHook(() => useToggleSet<string>());
    const { toggle, setAll, clear } = result.current;
    act(() => toggle('video'));
    act(() => setAll(['image', 'audio'], true));
    expect([...result.current.items]).toEqual(['video', 'image', 'audio']);
    act(() => toggle('video'));
    expect([...result.current.items]).toEqual(['image', 'audio']);
    act(() => clear());
    expect(result.current.items.size).toBe(0);
    expect(result.current.toggle).toBe(toggle);
    expect(result.current.setAll).toBe(setAll);
  });
});
