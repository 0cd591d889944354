// A reporter that names every skipped test with its reason once the run ends, one line each:
// "skipped: <file>:<line> <test>: <reason>". The reason is the note of `ctx.skip(note)`, else how
// the test was left out (skip, todo, or another test's `only`).
import { relative } from 'node:path';
import type { Reporter, TestModule } from 'vitest/node';

export default class SkipReasons implements Reporter {
  onTestRunEnd(testModules: ReadonlyArray<TestModule>) {
    for (const module of testModules) {
      for (const test of module.children.allTests()) {
        const result = test.result();
        if (result.state !== 'skipped') continue;
        const where = `${relative(process.cwd(), module.moduleId)}${test.location ? `:${test.location.line}` : ''}`;
        const reason = result.note || `marked ${test.options.mode === 'todo' ? 'todo' : test.options.mode === 'skip' ? 'skip' : 'out by another test\u2019s only'}`;
        console.log(`skipped: ${where} ${test.fullName}: ${reason}`);
      }
    }
  }
}
