// The context menu of a tile: opened at the pointer, kept inside the window, usable from the
// keyboard (focus on open, arrows, Enter, Escape) and giving focus back when it closes.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { KeyboardEvent as ReactKeyboardEvent } from 'react';
import { formatBytes } from '../shared/format';
import { FolderIcon, RevealIcon, TrashIcon } from '../shared/icons';
import type { Node } from '../shared/types';
import { wording } from '../shared/wording';
import { useOverlayEscape } from '../shared/keys';
import { useLiveInput } from '../shared/liveInput';
import { removalRefusal } from '../shared/paths';

export interface TileMenuProps {
  node: Node;
  x: number;
  y: number;
  onOpen: (node: Node) => void;
  onReveal: (node: Node) => void;
  onTrash: (node: Node) => void;
  onClose: () => void;
}

const MARGIN = 8;

/** The menu's corner so that it stays MARGIN inside the window. */
export function menuPlacement(x: number, y: number, width: number, height: number, winWidth: number, winHeight: number) {
  const left = x + width + MARGIN > winWidth ? Math.max(MARGIN, x - width) : x;
  const top = y + height + MARGIN > winHeight ? Math.max(MARGIN, y - height) : y;
  return { left, top };
}

export function TileMenu({ node, x, y, onOpen, onReveal, onTrash, onClose }: TileMenuProps) {
  const menuRef = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState({ left: x, top: y });
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const live = useLiveInput();

  useLayoutEffect(() => {
    const menu = menuRef.current;
    if (!menu) return;
    const box = menu.getBoundingClientRect();
    setPlace(menuPlacement(x, y, box.width, box.height, window.innerWidth, window.innerHeight));
  }, [x, y]);

  // Focus moves into the menu when it opens and back to where it was when it closes.
  useEffect(() => {
    if (!live) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    menuRef.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    return () => {
      if (before && before.isConnected) before.focus();
    };
  }, [live]);

  useEffect(() => {
    if (!live) return;
    const close = () => closeRef.current();
    const onPress = (e: MouseEvent) => {
      if (menuRef.current && e.target instanceof globalThis.Node && menuRef.current.contains(e.target)) return;
      close();
    };
    window.addEventListener('mousedown', onPress, true);
    window.addEventListener('blur', close);
    window.addEventListener('resize', close);
    window.addEventListener('wheel', close, { capture: true, passive: true });
    window.addEventListener('gesturestart', close);
    return () => {
      window.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('blur', close);
      window.removeEventListener('resize', close);
      window.removeEventListener('wheel', close, { capture: true });
      window.removeEventListener('gesturestart', close);
    };
  }, [live]);

  useOverlayEscape(onClose, { preventDefault: false });

  const refusal = removalRefusal(node);
  const choose = (action: (n: Node) => void) => () => {
    onClose();
    action(node);
  };

  const onKeyDown = (e: ReactKeyboardEvent) => {
    const items = Array.from(menuRef.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? []);
    if (items.length === 0) return;
    const at = items.indexOf(document.activeElement as HTMLElement);
    let next = -1;
    if (e.key === 'ArrowDown') next = (at + 1) % items.length;
    else if (e.key === 'ArrowUp') next = (at - 1 + items.length) % items.length;
    else if (e.key === 'Home') next = 0;
    else if (e.key === 'End') next = items.length - 1;
    else if (e.key === 'Tab') {
      // Focus stays inside the menu while it is open.
      next = e.shiftKey ? (at - 1 + items.length) % items.length : (at + 1) % items.length;
    }
    if (next < 0) return;
    e.preventDefault();
    items[next].focus();
  };

  return (
    <div
      ref={menuRef}
      className="tile-menu"
      role="menu"
      aria-label={node.name}
      style={{ left: place.left, top: place.top }}
      onContextMenu={(e) => e.preventDefault()}
      onKeyDown={onKeyDown}
    >
      <div className="tile-menu-head">
        <div className="tile-menu-name">{node.name}</div>
        <div className="tile-menu-size">{formatBytes(node.size)}</div>
      </div>
      {node.is_dir && (
        <button type="button" role="menuitem" className="tile-menu-item" onClick={choose(onOpen)}>
          <FolderIcon size={14} />
          Open
        </button>
      )}
      <button type="button" role="menuitem" className="tile-menu-item" onClick={choose(onReveal)}>
        <RevealIcon size={14} />
        {`Reveal in ${wording.fileManager}`}
      </button>
      <div className="tile-menu-sep" role="separator" />
      {refusal ? (
        <p className="tile-menu-note">{refusal}</p>
      ) : (
        <button type="button" role="menuitem" className="tile-menu-item danger" onClick={choose(onTrash)}>
          <TrashIcon size={14} />
          {wording.trashVerb}
        </button>
      )}
    </div>
  );
}
