// Endless motion (spinners, the mascots) costs a repaint every frame, so it holds still while
// nobody watches: the window hidden, minimised or not focused. The stylesheet pauses it under the
// class set here.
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
