import type { ReactNode } from 'react';

export interface WhyNotProps {
  /** Why the control inside is dimmed; null or undefined when it is not. */
  reason?: string | null;
  children: ReactNode;
}

/**
 * Holds a control dimmed for a reason, so the reason shows on hover: a disabled control takes no
 * pointer (the engine gives its hover to nothing), so the pointer lands on this holder instead.
 */
export function WhyNot({ reason, children }: WhyNotProps) {
  if (!reason) return <>{children}</>;
  return (
    <span className="why-not" title={reason}>
      {children}
    </span>
  );
}
