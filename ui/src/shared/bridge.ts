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
