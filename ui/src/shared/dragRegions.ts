// The title strip and the stage bars move the window: a press on their empty space that moves a
// few pixels asks the shell to start a window drag, a double press toggles maximising, as a title
// bar would. A press alone starts nothing, so the second press of a double click still reaches
// the page rather than a drag the window manager is holding.
import { invokeCommand } from './bridge';

export const DRAG_REGION = { 'data-drag-region': '' } as const;

const INTERACTIVE = 'button, a, input, textarea, select, [role="tab"], [contenteditable], [data-no-drag]';

/** How far the pointer moves with the button held before the press becomes a drag. */
export const DRAG_THRESHOLD_PX = 4;

function onMouseDown(event: MouseEvent) {
  if (event.button !== 0) return;
  const target = event.target instanceof Element ? event.target : null;
  const region = target?.closest('[data-drag-region]');
  if (!target || !region) return;
  const control = target.closest(INTERACTIVE);
  if (control && region.contains(control)) return;
  event.preventDefault();
  // Every second press of a quick series: double clicking twice in a row toggles twice.
  if (event.detail >= 2 && event.detail % 2 === 0) {
    invokeCommand('plugin:window|internal_toggle_maximize').catch(() => {});
    return;
  }
  const doc = target.ownerDocument;
  const { clientX, clientY } = event;
  const stop = () => {
    doc.removeEventListener('mousemove', onMove);
    doc.removeEventListener('mouseup', stop);
  };
  const onMove = (move: MouseEvent) => {
    if ((move.buttons & 1) === 0) return stop();
    if (Math.hypot(move.clientX - clientX, move.clientY - clientY) < DRAG_THRESHOLD_PX) return;
    stop();
    invokeCommand('plugin:window|start_dragging').catch(() => {});
  };
  doc.addEventListener('mousemove', onMove);
  doc.addEventListener('mouseup', stop);
}

/** Installs the drag handling once for the whole document; returns its removal. */
export function installDragRegions(doc: Document = document): () => void {
  doc.addEventListener('mousedown', onMouseDown);
  return () => doc.removeEventListener('mousedown', onMouseDown);
}
