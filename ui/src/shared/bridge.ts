// The one way the page talks to the native side: a script-message handler with reply.

interface MessageHandler {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { zelvo?: MessageHandler } };
  }
}

type Envelope = { ok: true; value: unknown } | { ok: false; error: string };

function handler(): MessageHandler | undefined {
  return window.webkit?.messageHandlers?.zelvo;
}

/** Resolves the command's value, or rejects with the bare error text (never an Error object). */
export async function invokeCommand<T = unknown>(
  name: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const bridge = handler();
  if (!bridge) throw 'Command bridge unavailable';
  let reply: unknown;
  try {
    reply = await bridge.postMessage(JSON.stringify({ cmd: name, args }));
  } catch (e) {
    // WebKit's own failure reply wraps its text in an Error; the page only deals in strings.
    throw errorText(e);
  }
  let envelope: Envelope;
  try {
    envelope = (typeof reply === 'string' ? JSON.parse(reply) : reply) as Envelope;
  } catch {
    throw 'Malformed reply from the native side';
  }
  if (!envelope || typeof envelope !== 'object') throw 'Malformed reply from the native side';
  if (envelope.ok) return envelope.value as T;
  throw typeof envelope.error === 'string' ? envelope.error : String(envelope.error);
}

/** The bare text of anything a call rejected with. */
export function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  return String(e);
}

// --- The shell's own facilities (dialogs, opener) ---------------------------------------------

export interface PickFolderOptions {
  directory: boolean;
  multiple: boolean;
  title?: string;
  defaultPath?: string;
}

/** The chosen folder's path, or null when the user cancels. */
export async function pickFolder(options: PickFolderOptions): Promise<string | null> {
  const answer = await invokeCommand<unknown>('plugin:dialog|open', { options: Object.freeze({ ...options }) });
  return typeof answer === 'string' ? answer : null;
}

export type MessageKind = 'info' | 'warning' | 'error';

export type ButtonChoice =
  | string
  | { ok: string; cancel: string }
  | { yes: string; no: string; cancel: string }
  | { ok: string };

export interface MessageOptions {
  title?: string;
  kind?: MessageKind;
  buttons?: ButtonChoice;
}

/** The facility's wire form of a button choice. */
export function dialogButtons(choice: ButtonChoice | undefined): unknown {
  if (choice === undefined) return undefined;
  if (typeof choice === 'string') return choice;
  if ('yes' in choice) return { YesNoCancelCustom: [choice.yes, choice.no, choice.cancel] };
  if ('cancel' in choice) return { OkCancelCustom: [choice.ok, choice.cancel] };
  return { OkCustom: choice.ok };
}

/** Shows a native message box; resolves to the label of the button pressed. */
export function showMessage(message: string, options: MessageOptions = {}): Promise<string> {
  const args: Record<string, unknown> = { message };
  if (options.title !== undefined) args.title = options.title;
  if (options.kind !== undefined) args.kind = options.kind;
  const buttons = dialogButtons(options.buttons);
  if (buttons !== undefined) args.buttons = buttons;
  return invokeCommand<string>('plugin:dialog|message', args);
}

export interface AskOptions {
  title?: string;
  kind?: MessageKind;
  okLabel?: string;
  cancelLabel?: string;
}

/** The confirmation before every removal and process stop: true only for the OK button. */
export async function askOkCancel(message: string, options: string | AskOptions = {}): Promise<boolean> {
  const o: AskOptions = typeof options === 'string' ? { title: options } : options;
  if (o.okLabel === undefined && o.cancelLabel === undefined) {
    const pressed = await showMessage(message, { title: o.title, kind: o.kind, buttons: 'OkCancel' });
    return pressed === 'Ok';
  }
  const ok = o.okLabel ?? 'Ok';
  const cancel = o.cancelLabel ?? 'Cancel';
  const pressed = await showMessage(message, { title: o.title, kind: o.kind, buttons: { ok, cancel } });
  return pressed === ok;
}

/** Opens a URL with the system's default handler (the shell refuses a chosen program). */
export async function openUrl(url: string): Promise<void> {
  await invokeCommand('plugin:opener|open_url', { url });
}
