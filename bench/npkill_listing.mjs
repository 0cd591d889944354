// npkill's own listing of ROOT without its terminal interface: its search workers find the
// node_modules folders and its per-folder size runs (du -sk, two at a time, as npkill runs them)
// measure each. Prints one JSON line. The last-modified look-up npkill makes per result is left
// out, so this is a little less work than npkill does.
//
//   node npkill_listing.mjs NPKILL_PACKAGE_DIR ROOT
import { pathToFileURL } from 'node:url';
import { join } from 'node:path';
import { createRequire } from 'node:module';

const [pkg, root] = process.argv.slice(2);
const lib = (rel) => import(pathToFileURL(join(pkg, 'lib', rel)).href);
const { LinuxFilesService, StreamService, ConsoleService } = await lib('services/index.js');
const { FileWorkerService } = await lib('services/files/files.worker.service.js');
const { LoggerService } = await lib('services/logger.service.js');
const { SearchStatus } = await lib('models/search-state.model.js');
const requireThere = createRequire(join(pkg, 'package.json'));
const { from } = requireThere('rxjs');
const { mergeMap, filter, tap } = requireThere('rxjs/operators');

const status = new SearchStatus();
const logger = new LoggerService();
const files = new LinuxFilesService(new StreamService(), new FileWorkerService(logger, status));
const text = new ConsoleService();
const start = performance.now();
let count = 0;
let kb = 0;
files
  .listDir({ path: root, target: 'node_modules' })
  .pipe(
    mergeMap((data) => from(text.splitData(data))),
    filter((path) => path !== ''),
    mergeMap((path) => files.getFolderSize(path).pipe(tap((size) => { count += 1; kb += +size; })), 2),
  )
  .subscribe({
    complete: () => {
      console.log(JSON.stringify({ elapsed_ms: +(performance.now() - start).toFixed(1), folders: count, bytes: kb * 1024 }));
      process.exit(0);
    },
    error: (e) => {
      console.error(String(e));
      process.exit(1);
    },
  });
