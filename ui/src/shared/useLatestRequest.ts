// Only the newest request's answer counts. Each run voids the requests before it and cancel
// voids the one in flight, so an answer that arrives after a newer request was sent (or after
// the component is gone) is dropped, whatever order the answers come in.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { errorText } from './bridge';

export interface LatestRequest {
  /**
   * Sends a request. Its answer goes to `onAnswer`, its failure (as text) to `onFailure`, but
   * only while no later run or cancel has voided it.
   */
  run<T>(send: () => Promise<T>, onAnswer: (value: T) => void, onFailure?: (error: string) => void): void;
  /** Voids the request in flight, if any. */
  cancel(): void;
  /** The newest request is still waiting for its answer. */
  pending: boolean;
}

export function useLatestRequest(): LatestRequest {
  const sent = useRef(0);
  /** The number of the request whose answer counts; 0 when none does. */
  const live = useRef(0);
  const [pending, setPending] = useState(false);

  useEffect(() => {
    return () => {
      live.current = 0;
    };
  }, []);

  const cancel = useCallback(() => {
    live.current = 0;
    setPending(false);
  }, []);

  const run = useCallback(
    <T,>(send: () => Promise<T>, onAnswer: (value: T) => void, onFailure?: (error: string) => void) => {
      const id = ++sent.current;
      live.current = id;
      setPending(true);
      const counts = () => {
        if (live.current !== id) return false;
        live.current = 0;
        setPending(false);
        return true;
      };
      let request: Promise<T>;
      try {
        request = send();
      } catch (e) {
        request = Promise.reject(e);
      }
      request.then(
        (value) => counts() && onAnswer(value),
        (e) => counts() && onFailure?.(errorText(e)),
      );
    },
    [],
  );

  return useMemo(() => ({ run, cancel, pending }), [run, cancel, pending]);
}
