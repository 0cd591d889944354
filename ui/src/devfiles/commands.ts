// The developer files view's own commands; the ones it shares with other views are in shared/commands.
import { invokeCommand } from '../shared/bridge';
import type { JunkReport } from '../shared/types';

/** Package caches and project build output; the empty root means the home folder. */
export const scanDeveloperJunk = () => invokeCommand<JunkReport>('scan_developer_junk', { root: '' });
