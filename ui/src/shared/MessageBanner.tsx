/** A view's dismissable message: the outcome of what the user asked for, or why it failed. */
export interface Message {
  kind: 'info' | 'error';
  text: string;
}

export function MessageBanner({ message, onDismiss }: { message: Message; onDismiss: () => void }) {
  return (
    <div className={`banner ${message.kind}`} role={message.kind === 'error' ? 'alert' : 'status'}>
      <div className="banner-text">{message.text}</div>
      <button type="button" className="icon-btn" aria-label="Dismiss" onClick={onDismiss}>
        ×
      </button>
    </div>
  );
}
