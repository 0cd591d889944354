// The system view's commands.
import { invokeCommand } from '../shared/bridge';
import type { ProcessUsage, SystemStats } from '../shared/types';

/** One snapshot of the live readings. */
export const systemStats = () => invokeCommand<SystemStats>('system_stats');

/** Per-process energy use; `force` measures again instead of answering the cached rows. */
export const processEnergy = (force: boolean) => invokeCommand<ProcessUsage[]>('process_energy', { force });

/** Per-process network use. */
export const processNetwork = () => invokeCommand<ProcessUsage[]>('process_network');

/** Asks the process to quit, or with `force` ends it. */
export const killProcess = (pid: number, force: boolean) => invokeCommand<null>('kill_process', { pid, force });
