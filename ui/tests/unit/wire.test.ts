// The page's record types against what the native side really answers: the end-to-end test keeps
// each command's answer, as the page received it, in tests/e2e/wire/, and checks the application's
// answers against them. Here each kept answer is type-checked as a literal of the type that the
// page's own call of that command expects, so a key the page does not know, a key it needs that the
// answer lacks, or a value of another kind fails, whichever side was changed.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, URL as NodeURL } from 'node:url';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const uiRoot = fileURLToPath(new NodeURL('../../', import.meta.url));
const srcRoot = join(uiRoot, 'src');
const keptRoot = fileURLToPath(new NodeURL('../../../tests/e2e/wire/', import.meta.url));

type PageCall = { file: string; text: string; type: string };

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(full);
    return /\.(ts|tsx)$/.test(entry.name) ? [full] : [];
  });
}

/** Every `invokeCommand<T>('name', …)` of the page's native commands: the file it is in and T. */
function pageCalls(): Map<string, PageCall> {
  const calls = new Map<string, PageCall>();
  for (const file of sourceFiles(srcRoot)) {
    const text = readFileSync(file, 'utf8');
    if (!text.includes('invokeCommand<')) continue;
    const source = ts.createSourceFile(file, text, ts.ScriptTarget.Latest, true);
    const visit = (node: ts.Node) => {
      if (
        ts.isCallExpression(node) &&
        ts.isIdentifier(node.expression) &&
        node.expression.text === 'invokeCommand' &&
        node.typeArguments?.length === 1 &&
        node.arguments.length > 0 &&
        ts.isStringLiteral(node.arguments[0]) &&
        !node.arguments[0].text.includes(':')
      ) {
        calls.set(node.arguments[0].text, { file, text, type: node.typeArguments[0].getText(source) });
      }
      ts.forEachChild(node, visit);
    };
    visit(source);
  }
  return calls;
}

function keptAnswers(): Map<string, string> {
  const kept = new Map<string, string>();
  for (const name of readdirSync(keptRoot)) {
    if (name.endsWith('.json')) kept.set(name.slice(0, -'.json'.length), readFileSync(join(keptRoot, name), 'utf8'));
  }
  return kept;
}

type Finding = { errors: string[]; loose: boolean };

/**
 * Each answer written as a literal of its command's type in a file beside the call, so the call's
 * own imports name the type: the compiler's complaints about that literal, and whether the type
 * came out as `any` or `unknown`, which would take anything.
 */
function typeCheck(answers: Map<string, { call: PageCall; json: string }>): Map<string, Finding> {
  // Keyed by any name; the file beside the call is named after it.
  const config = ts.readConfigFile(join(uiRoot, 'tsconfig.json'), ts.sys.readFile);
  const parsed = ts.parseJsonConfigFileContent(config.config, ts.sys, uiRoot);
  const options: ts.CompilerOptions = { ...parsed.options, noEmit: true, skipLibCheck: true, noUnusedLocals: false };
  const virtual = new Map<string, { text: string; from: number; command: string }>();
  for (const [command, { call, json }] of answers) {
    const name = command.replace(/[^a-z0-9_]/gi, '_');
    const path = join(dirname(call.file), `__wire_${name}${call.file.endsWith('.tsx') ? '.tsx' : '.ts'}`);
    const prefix = `${call.text}\n;`;
    const text = `${prefix}export const __kept: ${call.type} =\n${json.trim()};\n`;
    virtual.set(path, { text, from: prefix.length, command });
  }
  const host = ts.createCompilerHost(options);
  const getSourceFile = host.getSourceFile.bind(host);
  host.getSourceFile = (name, language, ...rest) => {
    const own = virtual.get(name);
    return own ? ts.createSourceFile(name, own.text, language) : getSourceFile(name, language, ...rest);
  };
  const fileExists = host.fileExists.bind(host);
  host.fileExists = (name) => virtual.has(name) || fileExists(name);
  const readFile = host.readFile.bind(host);
  host.readFile = (name) => virtual.get(name)?.text ?? readFile(name);
  const program = ts.createProgram([...virtual.keys()], options, host);
  const checker = program.getTypeChecker();
  const findings = new Map<string, Finding>();
  for (const [path, { from, command }] of virtual) {
    const source = program.getSourceFile(path)!;
    const errors = ts
      .getPreEmitDiagnostics(program, source)
      .filter((d) => d.file === source && (d.start ?? 0) >= from)
      .map((d) => ts.flattenDiagnosticMessageText(d.messageText, '\n'));
    let loose = true;
    source.forEachChild((node) => {
      if (!ts.isVariableStatement(node)) return;
      const declaration = node.declarationList.declarations[0];
      if (!ts.isIdentifier(declaration.name) || declaration.name.text !== '__kept' || !declaration.type) return;
      const flags = checker.getTypeFromTypeNode(declaration.type).flags;
      loose = (flags & (ts.TypeFlags.Any | ts.TypeFlags.Unknown)) !== 0;
    });
    findings.set(command, { errors, loose });
  }
  return findings;
}

describe('the wire records', () => {
  const calls = pageCalls();
  const kept = keptAnswers();

  it('keeps an answer for each command the page calls, and none for a command it does not', () => {
    expect([...kept.keys()].sort()).toEqual([...calls.keys()].sort());
    expect(kept.size).toBe(19);
  });

  it("fits each kept answer to the type of the page's call", () => {
    const answers = new Map([...kept].filter(([c]) => calls.has(c)).map(([c, json]) => [c, { call: calls.get(c)!, json }]));
    const findings = typeCheck(answers);
    const unfit = [...findings].filter(([, f]) => f.errors.length > 0 || f.loose);
    expect(Object.fromEntries(unfit)).toEqual({});
  });

  // The check itself: a renamed key on either side, a missing one or a value of another kind is
  // found, so an answer that passes above was read against a real type.
  it('finds a key renamed or missing and a value of another kind, also inside records and lists', () => {
    type Answer = Record<string, unknown>;
    const changes: [string, string, (v: Answer) => unknown][] = [
      ['a key the page does not know', 'disk_stats', (v) => ({ ...v, trash_path: v.trash, trash: undefined })],
      ['a key the page needs, missing', 'disk_stats', (v) => ({ ...v, used: undefined })],
      ['a value of another kind', 'disk_stats', (v) => ({ ...v, total: String(v.total) })],
      ['a renamed key in a nested record', 'system_stats', (v) => {
        const host = v.host as Answer;
        return { ...v, host: { ...host, hostname: host.name, name: undefined } };
      }],
      ['a renamed key in a list\'s rows', 'process_network', (v) =>
        (v as unknown as Answer[]).map((r) => ({ ...r, rxRate: r.rx_rate, rx_rate: undefined }))],
      ['a null where the page needs a value', 'scan_directory', (v) => ({ ...v, elapsed_ms: null })],
    ];
    const answers = new Map(
      changes.map(([what, command, change]) => [
        what,
        { call: calls.get(command)!, json: JSON.stringify(change(JSON.parse(kept.get(command)!) as Answer)) },
      ]),
    );
    const missed = [...typeCheck(answers)].filter(([, f]) => f.errors.length === 0).map(([what]) => what);
    expect(missed).toEqual([]);
  });
});
