// The keys views and overlays handle. Overlays catch Escape on the window in the capture phase
// and stop it, so it never reaches the views, whose handlers listen in the bubbling phase and
// only while shown.
import { useEffect } from 'react';
import { useLiveInput } from './liveInput';
import { useLatest } from './useLatest';

type KeyHandler = (event: KeyboardEvent) => void;

/** A keydown handler on the window while `active`, in the capture or the bubbling phase. */
export function useWindowKeys(handler: KeyHandler, capture: boolean, active: boolean) {
  const latest = useLatest(handler);
  const live = useLiveInput();
  useEffect(() => {
    if (!active || !live) return;
    const listener = (e: KeyboardEvent) => latest.current(e);
    window.addEventListener('keydown', listener, capture);
    return () => window.removeEventListener('keydown', listener, capture);
  }, [active, live, capture, latest]);
}

export interface OverlayEscapeOptions {
  /** The tile menu only stops Escape; About and search also cancel its default action. */
  preventDefault?: boolean;
}

/** For an open overlay: Escape closes it and goes no further. */
export function useOverlayEscape(onClose: () => void, { preventDefault = true }: OverlayEscapeOptions = {}) {
  useWindowKeys(
    (e) => {
      if (e.key !== 'Escape') return;
      if (preventDefault) e.preventDefault();
      e.stopPropagation();
      onClose();
    },
    true,
    true,
  );
}

/** A view's own keys: attached only while the view is shown. */
export function useViewKeys(hidden: boolean, handler: KeyHandler) {
  useWindowKeys(handler, false, !hidden);
}

/** Whether a key's target is a place where typing happens (text input or text area). */
export function isTextTarget(target: EventTarget | null): boolean {
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) {
    return !['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color', 'file'].includes(target.type);
  }
  return false;
}
