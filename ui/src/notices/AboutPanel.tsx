// The About panel's frame: overlay, card, close button and brand row.
import { useOverlayEscape } from '../shared/keys';
import { Logo } from '../shared/icons';
import './notices.css';

export function AboutPanel({ onClose }: { onClose: () => void }) {
  useOverlayEscape(onClose);
  return (
    <div className="modal-overlay" onClick={onClose}>
      <div className="modal" role="dialog" aria-modal="true" aria-label="About Zelvo" onClick={(e) => e.stopPropagation()}>
        <button type="button" className="modal-close" aria-label="Close" onClick={onClose}>
          ×
        </button>
        <div className="modal-brand">
          <Logo size={54} />
          <h2 className="modal-title">Zelvo</h2>
        </div>
      </div>
    </div>
  );
}
