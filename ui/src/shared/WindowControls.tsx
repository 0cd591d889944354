// The window's own buttons where the page's strip is the title bar and the system draws none
// (Linux): at the strip's right end, as the desktop places them.
import { memo } from 'react';
import { invokeCommand } from './bridge';
import { CloseIcon, MaximizeIcon, MinimizeIcon } from './icons';

const controls = [
  { label: 'Minimize', command: 'plugin:window|minimize', Icon: MinimizeIcon, className: 'window-control' },
  { label: 'Maximize', command: 'plugin:window|internal_toggle_maximize', Icon: MaximizeIcon, className: 'window-control' },
  { label: 'Close', command: 'plugin:window|close', Icon: CloseIcon, className: 'window-control close' },
] as const;

export const WindowControls = memo(function WindowControls() {
  return (
    <div className="window-controls" role="group" aria-label="Window">
      {controls.map(({ label, command, Icon, className }) => (
        <button
          key={command}
          type="button"
          className={className}
          aria-label={label}
          title={label}
          onClick={() => invokeCommand(command).catch(() => {})}
        >
          <Icon size={12} />
        </button>
      ))}
    </div>
  );
});
