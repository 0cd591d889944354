// The questions the root asks the native side: once at start-up, and the disk figures again
// after every removal.
import { invokeCommand } from '../shared/bridge';
import type { DiskStats } from '../shared/types';

export const askPlatform = () => invokeCommand<string>('platform');
export const askHomeDir = () => invokeCommand<string>('home_dir');
export const askFullDiskAccess = () => invokeCommand<boolean>('has_full_disk_access');
export const askTranslocated = () => invokeCommand<boolean>('is_translocated');
export const askDiskStats = () => invokeCommand<DiskStats | null>('disk_stats');
