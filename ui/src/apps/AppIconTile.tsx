import type { AppInfo } from '../shared/types';
import { fallbackTile } from './model';

export interface AppIconTileProps {
  app: AppInfo;
  /** A PNG data URL, or none for the lettered tile. */
  src?: string;
  size?: number;
}

/** An application's icon, or a tile with its first letter in a hue of its name. */
export function AppIconTile({ app, src, size = 28 }: AppIconTileProps) {
  if (src) return <img className="app-icon" src={src} width={size} height={size} alt="" draggable={false} />;
  const { hue, letter } = fallbackTile(app.name);
  return (
    <span
      className="app-icon fallback"
      aria-hidden="true"
      style={{ width: size, height: size, background: `hsl(${hue} 32% 38%)`, fontSize: 0.44 * size }}
    >
      {letter}
    </span>
  );
}
