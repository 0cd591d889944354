// The title strip and the stage bars move the window: a press on their empty space asks the
// shell to start a window drag, a double press toggles maximising, as a title bar would.
import { invokeCommand } from './bridge';

export const DRAG_REGION = { 'data-drag-region': '' } as const;

const INTERACTIVE = 'button, a, input, textarea, select, [role="tab"], [contenteditable], [data-no-drag]';

function onMouseDown(event: MouseEvent) {
  if (event.button !== 0) return;
  const target = event.target instanceof Element ? event.target : null;
  const region = target?.closest('[data-drag-region]');
  if (!target || !region) return;
  const control = target.closest(INTERACTIVE);
  if (control && region.contains(control)) return;
  event.preventDefault();
  const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
  invokeCommand(command).catch(() => {});
}

/** Installs the drag handling once for the whole document; returns its removal. */
export function installDragRegions(doc: Document = document): () => void {
  doc.addEventListener('mousedown', onMouseDown);
  return () => doc.removeEventListener('mousedown', onMouseDown);
}
