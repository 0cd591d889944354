// A stand-in for the native side: every call waits until the test answers it, in any order.

export interface PendingCall {
  cmd: string;
  args: Record<string, unknown>;
  answer(value: unknown): void;
  fail(error: string): void;
  /** A reply that is not an envelope at all, as WebKit's own failure gives. */
  reject(reason: unknown): void;
}

export interface StandInBridge {
  calls: PendingCall[];
  /** Calls of this name that are still waiting for an answer. */
  pending(cmd: string): PendingCall[];
  /** Answers the oldest waiting call of this name. */
  answer(cmd: string, value: unknown): void;
  fail(cmd: string, error: string): void;
  /** Answers every call of this name at once, now and from now on. */
  always(cmd: string, value: unknown): void;
  alwaysFail(cmd: string, error: string): void;
}

export function installStandInBridge(target: Window = window): StandInBridge {
  const calls: (PendingCall & { done: boolean })[] = [];
  const fixed = new Map<string, { ok: boolean; value?: unknown; error?: string }>();

  const settle = (call: PendingCall & { done: boolean }) => {
    const rule = fixed.get(call.cmd);
    if (!rule) return;
    if (rule.ok) call.answer(rule.value);
    else call.fail(rule.error ?? '');
  };

  const postMessage = (message: string) =>
    new Promise<unknown>((resolve, reject) => {
      const { cmd, args } = JSON.parse(message) as { cmd: string; args: Record<string, unknown> };
      const call = {
        cmd,
        args,
        done: false,
        answer(value: unknown) {
          if (call.done) return;
          call.done = true;
          resolve(JSON.stringify({ ok: true, value }));
        },
        fail(error: string) {
          if (call.done) return;
          call.done = true;
          resolve(JSON.stringify({ ok: false, error }));
        },
        reject(reason: unknown) {
          if (call.done) return;
          call.done = true;
          reject(reason);
        },
      };
      calls.push(call);
      settle(call);
    });

  (target as { webkit?: unknown }).webkit = { messageHandlers: { zelvo: { postMessage } } };

  const waiting = (cmd: string) => calls.filter((c) => c.cmd === cmd && !c.done);
  const oldest = (cmd: string) => {
    const c = waiting(cmd)[0];
    if (!c) throw new Error(`no waiting call of ${cmd}`);
    return c;
  };
  return {
    calls,
    pending: waiting,
    answer: (cmd, value) => oldest(cmd).answer(value),
    fail: (cmd, error) => oldest(cmd).fail(error),
    always(cmd, value) {
      fixed.set(cmd, { ok: true, value });
      waiting(cmd).forEach((c) => c.answer(value));
    },
    alwaysFail(cmd, error) {
      fixed.set(cmd, { ok: false, error });
      waiting(cmd).forEach((c) => c.fail(error));
    },
  };
}
