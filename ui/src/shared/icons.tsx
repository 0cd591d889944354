// The page's drawings: one stroke icon frame, the product mark and the two mascots.
import { useId, type ReactNode } from 'react';
import { useGreetingRest } from './motion';
import type { CategoryKey } from './palette';

export interface IconProps {
  size?: number;
  className?: string;
}

export function Icon({ size = 16, className, children }: IconProps & { children: ReactNode }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 16 16"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.4}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      className={className}
    >
      {children}
    </svg>
  );
}

type IconComponent = (props: IconProps) => ReactNode;

function icon(content: ReactNode): IconComponent {
  return (props: IconProps) => <Icon {...props}>{content}</Icon>;
}

export const DiskIcon = icon(
  <>
    <circle cx="8" cy="8" r="6" />
    <circle cx="8" cy="8" r="1.6" />
  </>,
);
export const MacIcon = icon(
  <>
    <rect x="1.5" y="2.5" width="13" height="8.5" rx="1.5" />
    <path d="M5.5 13.5h5" />
  </>,
);
export const HomeIcon = icon(<path d="M2.5 7.5 8 2.5l5.5 5V13a.5.5 0 0 1-.5.5H9.5v-3.5h-3v3.5H3a.5.5 0 0 1-.5-.5z" />);
export const FolderIcon = icon(
  <path d="M1.8 4.2c0-.7.5-1.2 1.2-1.2h3l1.5 1.6H13c.7 0 1.2.5 1.2 1.2v6.4c0 .7-.5 1.2-1.2 1.2H3c-.7 0-1.2-.5-1.2-1.2z" />,
);
export const RevealIcon = icon(
  <>
    <path d="M8.5 2.5h-5a1 1 0 0 0-1 1v9a1 1 0 0 0 1 1h9a1 1 0 0 0 1-1v-5" />
    <path d="M10 2.5h3.5V6M13.5 2.5 7.5 8.5" />
  </>,
);
export const LockIcon = icon(
  <>
    <rect x="3.5" y="7" width="9" height="6.5" rx="1.2" />
    <path d="M5.5 7V5a2.5 2.5 0 0 1 5 0v2" />
  </>,
);
export const TrashIcon = icon(
  <>
    <path d="M2.5 4.5h11M6 4.5V3a.5.5 0 0 1 .5-.5h3a.5.5 0 0 1 .5.5v1.5" />
    <path d="M3.8 4.5 4.5 13a1 1 0 0 0 1 .9h5a1 1 0 0 0 1-.9l.7-8.5M6.8 7v4.5M9.2 7v4.5" />
  </>,
);
export const MinimizeIcon = icon(<path d="M4 8.5h8" />);
export const MaximizeIcon = icon(<rect x="4" y="4" width="8" height="8" rx="1" />);
export const CloseIcon = icon(<path d="m4.5 4.5 7 7m0-7-7 7" />);
export const BackIcon = icon(<path d="M10 3 5 8l5 5" />);
export const InfoIcon = icon(
  <>
    <circle cx="8" cy="8" r="6.2" />
    <path d="M8 7.2v4" />
    <circle cx="8" cy="4.9" r=".35" fill="currentColor" />
  </>,
);
export const VideoIcon = icon(
  <>
    <rect x="1.5" y="4" width="9" height="8" rx="1.5" />
    <path d="m10.5 7 4-2.2v6.4l-4-2.2" />
  </>,
);
export const AudioIcon = icon(
  <>
    <path d="M6 12V3.5l7.5-1.5V10.5" />
    <circle cx="4.2" cy="12" r="1.8" />
    <circle cx="11.7" cy="10.5" r="1.8" />
  </>,
);
export const ImageIcon = icon(
  <>
    <rect x="1.5" y="2.5" width="13" height="11" rx="1.5" />
    <circle cx="5.5" cy="6" r="1.2" />
    <path d="m2 12 4-3.5 3 2.5 2-1.5 3.5 3" />
  </>,
);
export const DocumentIcon = icon(
  <>
    <path d="M4 1.8h5l3.5 3.5v8.2a.7.7 0 0 1-.7.7H4a.7.7 0 0 1-.7-.7V2.5a.7.7 0 0 1 .7-.7z" />
    <path d="M9 1.8v3.5h3.5" />
  </>,
);
export const DeveloperIcon = icon(<path d="M5.5 4 1.8 8l3.7 4M10.5 4l3.7 4-3.7 4" />);
export const ArchiveIcon = icon(
  <>
    <rect x="1.8" y="2.5" width="12.4" height="3" rx=".8" />
    <path d="M2.8 5.5v7a1 1 0 0 0 1 1h8.4a1 1 0 0 0 1-1v-7M6.5 8.2h3" />
  </>,
);
export const AppGridIcon = icon(
  <>
    <rect x="2" y="2" width="5" height="5" rx="1.4" />
    <rect x="9" y="2" width="5" height="5" rx="1.4" />
    <rect x="2" y="9" width="5" height="5" rx="1.4" />
    <rect x="9" y="9" width="5" height="5" rx="1.4" />
  </>,
);
export const OtherIcon = icon(
  <>
    <circle cx="8" cy="8" r="6.2" />
    <path d="M8 8.6v2.6" />
  </>,
);
export const SearchIcon = icon(
  <>
    <circle cx="7" cy="7" r="4.5" />
    <path d="m10.4 10.4 3.6 3.6" />
  </>,
);
export const PulseIcon = icon(<path d="M1.5 8.5h3l1.5-4 3 7.5 1.8-5 1 1.5h2.7" />);
export const ChipIcon = icon(
  <>
    <rect x="4" y="4" width="8" height="8" rx="1.2" />
    <path d="M6 1.8V4M8 1.8V4M10 1.8V4M6 12v2.2M8 12v2.2M10 12v2.2M1.8 6H4M1.8 8H4M1.8 10H4M12 6h2.2M12 8h2.2M12 10h2.2" />
  </>,
);
export const MemoryIcon = icon(
  <>
    <rect x="1.5" y="4" width="13" height="6.5" rx="1" />
    <path d="M4.5 10.5V13M8 10.5V13M11.5 10.5V13M4.5 6.5v1.5M8 6.5v1.5M11.5 6.5v1.5" />
  </>,
);
export const WifiIcon = icon(
  <>
    <path d="M1.5 6a9.5 9.5 0 0 1 13 0M3.8 8.5a6.2 6.2 0 0 1 8.4 0M6 11a3 3 0 0 1 4 0" />
    <circle cx="8" cy="13.2" r=".5" fill="currentColor" />
  </>,
);
export const BatteryIcon = icon(
  <>
    <rect x="1.5" y="4.5" width="11.5" height="7" rx="1.5" />
    <path d="M14.5 7v2" />
  </>,
);
export const ClockIcon = icon(
  <>
    <circle cx="8" cy="8" r="6.2" />
    <path d="M8 4.5V8l2.5 1.5" />
  </>,
);

export const categoryIcons: Readonly<Record<CategoryKey, IconComponent>> = {
  video: VideoIcon,
  audio: AudioIcon,
  image: ImageIcon,
  document: DocumentIcon,
  developer: DeveloperIcon,
  archive: ArchiveIcon,
  app: AppGridIcon,
  other: OtherIcon,
};

/** The product mark: a gem with a notch at its top and two sparkles. */
export function Logo({ size = 22 }: { size?: number }) {
  const gradient = `logo-gradient-${useId().replace(/[^a-zA-Z0-9_-]/g, '')}`;
  return (
    <svg width={size} height={size} viewBox="0 0 64 64" aria-hidden="true" focusable="false" className="logo">
      <defs>
        <linearGradient id={gradient} x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#FF3D81" />
          <stop offset="0.5" stopColor="#E11D63" />
          <stop offset="1" stopColor="#7C3AED" />
        </linearGradient>
      </defs>
      <path
        d="M14 8h14l4 6 4-6h14l10 16-28 34L4 24z"
        fill={`url(#${gradient})`}
        stroke="#F4F4F5"
        strokeWidth={3.6}
        strokeLinejoin="round"
      />
      <path d="M30 20c1.2 7 3.6 9.4 10.6 10.6-7 1.2-9.4 3.6-10.6 10.6-1.2-7-3.6-9.4-10.6-10.6C26.4 29.4 28.8 27 30 20z" fill="#fff" />
      <path d="M45 15c.6 3 1.6 4 4.6 4.6-3 .6-4 1.6-4.6 4.6-.6-3-1.6-4-4.6-4.6 3-.6 4-1.6 4.6-4.6z" fill="#fff" opacity={0.9} />
    </svg>
  );
}

export interface MascotProps {
  size?: number;
  tint?: string;
  className?: string;
  /** The view the mascot stands in: where acceleration is off it greets there once a run. */
  view?: string;
}

const mascotLine = {
  stroke: 'currentColor',
  strokeWidth: 3,
  strokeLinecap: 'round' as const,
  strokeLinejoin: 'round' as const,
  fill: 'none',
};

function mascotClass(kind: string, extra: string | undefined, resting: boolean) {
  return ['mascot', kind, extra, resting && 'resting'].filter(Boolean).join(' ');
}

/** What sets one mascot apart; the frame draws the rest the same for each. */
interface MascotDrawing {
  kind: string;
  /** The drawing's height; every mascot is 120 wide. */
  height: number;
  tint: string;
  legs: string;
  arm: string;
  /** The other arm, the one that waves in the greeting. */
  wave: string;
  /** Drawn over the arms and under the face. */
  body: (tint: string) => ReactNode;
  eyes: { cx: [number, number]; cy: number; rx: number; ry: number };
  mouth: string;
}

function mascot(d: MascotDrawing) {
  const { cx, cy, rx, ry } = d.eyes;
  return function Mascot({ size = 96, tint = d.tint, className, view }: MascotProps) {
    const { resting, ref } = useGreetingRest(view);
    return (
      <svg
        width={size}
        height={(size * d.height) / 120}
        viewBox={`0 0 120 ${d.height}`}
        aria-hidden="true"
        focusable="false"
        className={mascotClass(d.kind, className, resting)}
        ref={ref}
      >
        <g {...mascotLine}>
          <path d={d.legs} />
          <path d={d.arm} />
          <g className="mascot-wave">
            <path d={d.wave} />
          </g>
          {d.body(tint)}
          <g className="mascot-eyes" fill="currentColor" stroke="none">
            <ellipse cx={cx[0]} cy={cy} rx={rx} ry={ry} />
            <ellipse cx={cx[1]} cy={cy} rx={rx} ry={ry} />
          </g>
          <path d={d.mouth} />
        </g>
      </svg>
    );
  };
}

export const BlockyMascot = mascot({
  kind: 'mascot-blocky',
  height: 132,
  tint: '#4c8dff',
  legs: 'M48 104v18M72 104v18M42 122h12M66 122h12',
  arm: 'M28 76q-10 6-8 18',
  wave: 'M90 58q12-8 14-22',
  body: (tint) => (
    <>
      <rect x="28" y="42" width="64" height="62" rx="12" fill={tint} />
      <path d="M36 52q0-4 5-4" stroke="#fff" opacity={0.55} />
    </>
  ),
  eyes: { cx: [49, 71], cy: 68, rx: 3.6, ry: 5 },
  mouth: 'M50 84q10 8 20 0',
});

export const BinnyMascot = mascot({
  kind: 'mascot-binny',
  height: 140,
  tint: '#3a3a3c',
  legs: 'M48 116v16M72 116v16M42 132h12M66 132h12',
  arm: 'M32 76q-12-6-14-20',
  wave: 'M86 72q14-6 16-22',
  body: (tint) => (
    <>
      <path d="M30 50h60l-7 66H37z" fill={tint} />
      <path d="M46 62l2 44M60 62v44M74 62l-2 44" opacity={0.28} />
      <g className="mascot-lid">
        <rect x="24" y="38" width="72" height="10" rx="4" fill="#636366" />
        <path d="M50 38v-6h20v6" />
      </g>
    </>
  ),
  eyes: { cx: [50, 70], cy: 74, rx: 3.4, ry: 4.8 },
  mouth: 'M51 88q9 7 18 0',
});
