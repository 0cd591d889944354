import { memo } from 'react';
import { InfoIcon } from './icons';

// Memoised, as is the header: a view that renders every second leaves them alone.
export const FootLinks = memo(function FootLinks({ onAbout }: { onAbout: () => void }) {
  return (
    <div className="foot-links">
      <button type="button" className="about-btn" onClick={onAbout}>
        <InfoIcon size={13} /> About
      </button>
    </div>
  );
});
