// The storage view's own commands; the ones it shares with other views are in shared/commands.
import { invokeCommand } from '../shared/bridge';
import type { ScanResult } from '../shared/types';

/** The usage tree of a folder. */
export const scanDirectory = (path: string) => invokeCommand<ScanResult>('scan_directory', { path });

export const openFullDiskAccessSettings = () => invokeCommand<null>('open_full_disk_access_settings');
