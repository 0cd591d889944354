import { InfoIcon } from './icons';

export function FootLinks({ onAbout }: { onAbout: () => void }) {
  return (
    <div className="foot-links">
      <button type="button" className="about-btn" onClick={onAbout}>
        <InfoIcon size={13} /> About
      </button>
    </div>
  );
}
