// Sets that the user turns items on and off in: category filters, ticked rows.
import { useCallback, useMemo, useState } from 'react';

/** A copy of the set with `item` added, or removed when it was there. */
export function toggled<T>(set: ReadonlySet<T>, item: T): Set<T> {
  const next = new Set(set);
  if (next.has(item)) next.delete(item);
  else next.add(item);
  return next;
}

/** A copy of the set with every one of `items` added (`on`) or removed. */
export function withAll<T>(set: ReadonlySet<T>, items: Iterable<T>, on: boolean): Set<T> {
  const next = new Set(set);
  for (const item of items) {
    if (on) next.add(item);
    else next.delete(item);
  }
  return next;
}

export interface ToggleSet<T> {
  items: ReadonlySet<T>;
  toggle(item: T): void;
  setAll(items: Iterable<T>, on: boolean): void;
  clear(): void;
}

/** A set held as state, with stable functions to change it. */
export function useToggleSet<T>(): ToggleSet<T> {
  const [items, setItems] = useState<ReadonlySet<T>>(() => new Set());
  const toggle = useCallback((item: T) => setItems((old) => toggled(old, item)), []);
  const setAll = useCallback((many: Iterable<T>, on: boolean) => setItems((old) => withAll(old, many, on)), []);
  const clear = useCallback(() => setItems(new Set()), []);
  return useMemo(() => ({ items, toggle, setAll, clear }), [items, toggle, setAll, clear]);
}
