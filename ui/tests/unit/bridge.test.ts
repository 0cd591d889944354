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

import { askOkCancel, dialogButtons, openUrl, pickFolder, showMessage } from '../../src/shared/bridge';

describe('facility wrappers', () => {
  it('pickFolder sends frozen options and answers a path, or null when cancelled', async () => {
    const bridge = installStandInBridge();
    const chosen = pickFolder({ directory: true, multiple: false });
    const cancelled = pickFolder({ directory: true, multiple: false });
    expect(bridge.calls[0].cmd).toBe('plugin:dialog|open');
    expect(bridge.calls[0].args).toEqual({ options: { directory: true, multiple: false } });
    bridge.calls[1].answer(null);
    bridge.calls[0].answer('/home/u/Music');
    await expect(chosen).resolves.toBe('/home/u/Music');
    await expect(cancelled).resolves.toBeNull();
  });

  it.each([
    [undefined, undefined],
    ['OkCancel', 'OkCancel'],
    [{ ok: 'Remove', cancel: 'Keep' }, { OkCancelCustom: ['Remove', 'Keep'] }],
    [{ yes: 'Y', no: 'N', cancel: 'C' }, { YesNoCancelCustom: ['Y', 'N', 'C'] }],
    [{ ok: 'Fine' }, { OkCustom: 'Fine' }],
  ])('dialogButtons(%j) is %j', (choice, wire) => {
    expect(dialogButtons(choice)).toEqual(wire);
  });

  it('showMessage leaves out what is not given', async () => {
    const bridge = installStandInBridge();
    bridge.always('plugin:dialog|message', 'Ok');
    await expect(showMessage('Hello')).resolves.toBe('Ok');
    await showMessage('Hi', { title: 'T', kind: 'info', buttons: { ok: 'Fine' } });
    expect(bridge.calls.map((c) => c.args)).toEqual([
      { message: 'Hello' },
      { message: 'Hi', title: 'T', kind: 'info', buttons: { OkCustom: 'Fine' } },
    ]);
  });

  it.each([
    ['Confirm delete', 'Ok', true, 'OkCancel'],
    ['Confirm delete', 'Cancel', false, 'OkCancel'],
    [{ title: 'T', kind: 'warning' as const }, 'Yes', false, 'OkCancel'],
    [{ title: 'T', okLabel: 'Remove' }, 'Remove', true, { OkCancelCustom: ['Remove', 'Cancel'] }],
    [{ title: 'T', okLabel: 'Remove' }, 'Ok', false, { OkCancelCustom: ['Remove', 'Cancel'] }],
    [{ title: 'T', cancelLabel: 'Keep' }, 'Ok', true, { OkCancelCustom: ['Ok', 'Keep'] }],
  ])('askOkCancel(%j) answered %s is %s', async (options, pressed, result, buttons) => {
    const bridge = installStandInBridge();
    const asked = askOkCancel('Move "x" (1.0 KB) to the Trash?', options);
    bridge.answer('plugin:dialog|message', pressed);
    await expect(asked).resolves.toBe(result);
    expect(bridge.calls[0].args.buttons).toEqual(buttons);
    expect(bridge.calls[0].args.title).toBe(typeof options === 'string' ? options : options.title);
  });

  it('askOkCancel rejects with the bare text when the box cannot be shown', async () => {
    const bridge = installStandInBridge();
    const asked = askOkCancel('Sure?', 'Confirm delete');
    bridge.fail('plugin:dialog|message', 'no display');
    await expect(asked.catch((e: unknown) => e)).resolves.toBe('no display');
  });

  it('openUrl sends only the url, never a program to open it with', async () => {
    const bridge = installStandInBridge();
    const opened = openUrl('https://example.org/new?body=x');
    expect(bridge.calls[0]).toMatchObject({ cmd: 'plugin:opener|open_url', args: { url: 'https://example.org/new?body=x' } });
    expect(Object.keys(bridge.calls[0].args)).toEqual(['url']);
    bridge.answer('plugin:opener|open_url', null);
    await expect(opened).resolves.toBeUndefined();
  });
});
