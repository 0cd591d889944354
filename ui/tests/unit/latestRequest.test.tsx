import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useLatestRequest } from '../../src/shared/useLatestRequest';

/** A request whose answer the test releases when it likes. */
function deferred<T>() {
  let answer!: (value: T) => void;
  let fail!: (error: unknown) => void;
  const promise = new Promise<T>((ok, no) => {
    answer = ok;
    fail = no;
  });
  return { promise, answer, fail };
}

function setUp() {
  const log: string[] = [];
  const hook = renderHook(() => useLatestRequest());
  const send = (name: string) => {
    const request = deferred<string>();
    act(() =>
      hook.result.current.run(
        () => request.promise,
        (value) => log.push(`${name} answered ${value}`),
        (error) => log.push(`${name} failed ${error}`),
      ),
    );
    return request;
  };
  const release = (fn: () => void) => act(async () => fn());
  return { log, hook, send, release, pending: () => hook.result.current.pending };
}

describe('only the newest request counts', () => {
  it('drops older answers released after the newest, and before it', async () => {
    const { log, send, release, pending } = setUp();
    const first = send('first');
    const second = send('second');
    const third = send('third');
    expect(pending()).toBe(true);
    await release(() => second.answer('b'));
    expect(log).toEqual([]);
    expect(pending()).toBe(true);
    await release(() => third.answer('c'));
    expect(log).toEqual(['third answered c']);
    expect(pending()).toBe(false);
    await release(() => first.answer('a'));
    expect(log).toEqual(['third answered c']);
    expect(pending()).toBe(false);
  });

  it('hands on the newest failure as text and drops older ones', async () => {
    const { log, send, release, pending } = setUp();
    const older = send('older');
    const newer = send('newer');
    await release(() => older.fail('Path does not exist: /a'));
    expect(log).toEqual([]);
    await release(() => newer.fail(new Error('Failed to scan: /b')));
    expect(log).toEqual(['newer failed Failed to scan: /b']);
    expect(pending()).toBe(false);
  });

  it('voids the request in flight on cancel, and counts the next one', async () => {
    const { log, hook, send, release, pending } = setUp();
    const voided = send('voided');
    act(() => hook.result.current.cancel());
    expect(pending()).toBe(false);
    await release(() => voided.answer('x'));
    expect(log).toEqual([]);
    const next = send('next');
    await release(() => next.answer('y'));
    expect(log).toEqual(['next answered y']);
  });

  it('drops what answers after the component is gone', async () => {
    const { log, hook, send, release } = setUp();
    const late = send('late');
    hook.unmount();
    await release(() => late.answer('z'));
    expect(log).toEqual([]);
  });

  it('keeps its functions across renders, so callers can depend on them', () => {
    const { hook, send } = setUp();
    const { run, cancel } = hook.result.current;
    send('one');
    hook.rerender();
    expect(hook.result.current.run).toBe(run);
    expect(hook.result.current.cancel).toBe(cancel);
  });

  it('treats a request that throws as it is sent as a failure', async () => {
    const { log, hook, release } = setUp();
    act(() =>
      hook.result.current.run(
        () => {
          throw 'Command bridge unavailable';
        },
        () => log.push('answered'),
        (error) => log.push(`failed ${error}`),
      ),
    );
    await release(() => {});
    expect(log).toEqual(['failed Command bridge unavailable']);
    expect(hook.result.current.pending).toBe(false);
  });
});
