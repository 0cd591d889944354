import { useCallback, useState } from 'react';
import type { Node } from '../shared/types';

/** The open tile menu: its node and the pointer position it opened at. */
export interface TileMenuAt {
  node: Node;
  x: number;
  y: number;
}

export function useTileMenu() {
  const [menu, setMenu] = useState<TileMenuAt | null>(null);
  const open = useCallback((node: Node, x: number, y: number) => setMenu({ node, x, y }), []);
  const close = useCallback(() => setMenu(null), []);
  return { menu, open, close };
}
