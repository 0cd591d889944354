import type { ReactNode } from 'react';

export interface PlaceholderProps {
  /** Drawn above the title: a mascot or a spinner. */
  art?: ReactNode;
  /** The art moves (a mascot): each of its frames is laid out and painted inside the placeholder alone. */
  moving?: boolean;
  title?: string;
  hint?: string;
  /** A second, fainter hint. */
  note?: string;
  role?: 'alert';
}

/** What a stage body shows in place of content: art, a title and hints, centred. */
export function Placeholder({ art, moving, title, hint, note, role }: PlaceholderProps) {
  return (
    <div className={moving ? 'placeholder moving-art' : 'placeholder'} role={role}>
      {art}
      {title !== undefined && <h2 className="placeholder-title">{title}</h2>}
      {hint !== undefined && <p className="placeholder-hint">{hint}</p>}
      {note !== undefined && <p className="placeholder-hint dim">{note}</p>}
    </div>
  );
}
