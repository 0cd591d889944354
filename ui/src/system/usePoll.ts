// Asking the native side over and over while something is shown: one call at once and then one
// every period. A tick is skipped while the previous call runs, so a slow answer delays the next
// call instead of stacking calls; an answer or error that arrives after `active` went false is
// dropped (its end still frees the next tick). The in-flight mark is a ref, not state: marking a
// call sent must not render again.
import { useEffect, useRef } from 'react';
import { useLatest } from '../shared/useLatest';

export function usePoll<T>(
  active: boolean,
  periodMs: number,
  call: () => Promise<T>,
  onAnswer: (value: T) => void,
  onError: (e: unknown) => void,
): void {
  const inFlight = useRef(false);
  const handlers = useLatest({ call, onAnswer, onError });

  useEffect(() => {
    if (!active) return;
    let shown = true;
    const tick = () => {
      if (inFlight.current) return;
      inFlight.current = true;
      handlers.current
        .call()
        .then(
          (value) => {
            if (shown) handlers.current.onAnswer(value);
          },
          (e) => {
            if (shown) handlers.current.onError(e);
          },
        )
        .finally(() => {
          inFlight.current = false;
        });
    };
    tick();
    const timer = setInterval(tick, periodMs);
    return () => {
      shown = false;
      clearInterval(timer);
    };
  }, [active, periodMs, handlers]);
}
