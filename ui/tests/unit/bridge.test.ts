import { describe, expect, it } from 'vitest';
import { invokeCommand } from '../../src/shared/bridge';
import { installStandInBridge } from '../support/standInBridge';

describe('invokeCommand', () => {
  it('posts {cmd, args} as JSON text and resolves answers released in any order', async () => {
    const bridge = installStandInBridge();
    const first = invokeCommand('platform');
    const second = invokeCommand('scan_directory', { path: '/home/u' });
    expect(bridge.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['platform', {}],
      ['scan_directory', { path: '/home/u' }],
    ]);
    bridge.answer('scan_directory', { name: 'u' });
    bridge.answer('platform', 'linux');
    await expect(second).resolves.toEqual({ name: 'u' });
    await expect(first).resolves.toBe('linux');
  });

  it('rejects with the bare error text, never an Error object', async () => {
    const bridge = installStandInBridge();
    const call = invokeCommand('disk_stats');
    bridge.fail('disk_stats', 'Volume figures failed: no such file');
    const reason = await call.catch((e: unknown) => e);
    expect(reason).toBe('Volume figures failed: no such file');
  });

  it('turns a WebKit failure reply (an Error) into its text', async () => {
    const bridge = installStandInBridge();
    const call = invokeCommand('home_dir');
    bridge.pending('home_dir')[0].reject(new Error('Reply was dropped'));
    await expect(call.catch((e: unknown) => e)).resolves.toBe('Reply was dropped');
  });

  it('rejects with text when there is no native side', async () => {
    await expect(invokeCommand('platform').catch((e: unknown) => typeof e)).resolves.toBe('string');
  });
});
