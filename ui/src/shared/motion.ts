// Endless motion (spinners, the mascots) costs a repaint every frame, so it holds still while
// nobody watches: the window hidden, minimised or not focused. The stylesheet pauses it under the
// class set here.
import { useLayoutEffect, useRef, useState, type RefObject } from 'react';

export const MOTION_PAUSED = 'motion-paused';

/** Keeps the class on the root element up to date from now on; returns its removal. */
export function installMotionPause(doc: Document = document): () => void {
  const win = doc.defaultView ?? window;
  const update = () => {
    doc.documentElement.classList.toggle(MOTION_PAUSED, doc.visibilityState === 'hidden' || !doc.hasFocus());
  };
  win.addEventListener('focus', update);
  win.addEventListener('blur', update);
  doc.addEventListener('visibilitychange', update);
  update();
  return () => {
    win.removeEventListener('focus', update);
    win.removeEventListener('blur', update);
    doc.removeEventListener('visibilitychange', update);
  };
}

/** The root's class when the shell turned the web view's acceleration off. */
export const UNACCELERATED = 'unaccelerated';

// Views whose mascot has greeted in this run.
const greeted = new Set<string>();

/**
 * Whether a mascot rests instead of greeting, and the ref for its root. Without acceleration a
 * greeting costs a good part of a processor for its ten seconds, and a view shown again would
 * replay it: there it greets once per view per run, `view` naming the view it stands in.
 */
export function useGreetingRest(view: string | undefined): { resting: boolean; ref: RefObject<SVGSVGElement | null> } {
  const ref = useRef<SVGSVGElement | null>(null);
  const [resting, setResting] = useState(() => view !== undefined && isUnaccelerated() && greeted.has(view));
  const started = useRef(false);
  // Before the first paint, so the greeting's own start is not missed and taken for a replay.
  useLayoutEffect(() => {
    const root = ref.current;
    if (view === undefined || !root || resting) return;
    const own = (e: Event) => e.target === root && isUnaccelerated();
    // The second showing of the greeting is a replay. A showing is told by the greeting's start
    // or by coming back into sight, whichever comes first: not every engine sends the start event
    // again, nor reports sight before the window is first drawn.
    let drawn = false;
    const shown = () => {
      if (drawn) return;
      drawn = true;
      if (started.current) setResting(true);
      started.current = true;
      greeted.add(view);
    };
    const start = (e: Event) => {
      if (own(e)) shown();
    };
    const end = (e: Event) => {
      if (own(e)) setResting(true);
    };
    const seen =
      typeof IntersectionObserver === 'undefined'
        ? null
        : new IntersectionObserver((entries) => {
            if (!isUnaccelerated()) return;
            if (entries[entries.length - 1].isIntersecting) shown();
            else drawn = false;
          });
    // Drawn at mount: its greeting is under way.
    if (root.getClientRects().length > 0 && isUnaccelerated()) shown();
    seen?.observe(root);
    root.addEventListener('animationstart', start);
    root.addEventListener('animationend', end);
    return () => {
      root.removeEventListener('animationstart', start);
      root.removeEventListener('animationend', end);
      seen?.disconnect();
    };
  }, [view, resting]);
  return { resting, ref };
}

const isUnaccelerated = () => document.documentElement.classList.contains(UNACCELERATED);
