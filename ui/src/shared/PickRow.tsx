import type { ReactNode } from 'react';
import { formatBytes } from './format';

export interface PickRowProps {
  chosen: boolean;
  /** Drawn before the name, such as an icon. */
  lead?: ReactNode;
  name: string;
  meta: string;
  size: number;
  onChoose: () => void;
}

/** One row of a sidebar's `pick-list`: a name over a meta line, a size, and marked when chosen. */
export function PickRow({ chosen, lead, name, meta, size, onChoose }: PickRowProps) {
  return (
    <li>
      <button type="button" className={chosen ? 'pick-row on' : 'pick-row'} onClick={onChoose}>
        {lead}
        <span className="pick-row-text">
          {/* Cut to the sidebar's width; the whole text on hover. */}
          <span className="pick-row-name" title={name}>
            {name}
          </span>
          <span className="pick-row-meta" title={meta}>
            {meta}
          </span>
        </span>
        <span className="pick-row-size">{formatBytes(size)}</span>
      </button>
    </li>
  );
}
