// Snapshots as `system_stats` answers them, changed field by field where a test needs it.
import type { BatteryStats, ProcessStats, ProcessUsage, SystemStats } from '../../../src/shared/types';

export const GB = 2 ** 30;
export const MB = 2 ** 20;

export const proc = (pid: number, name: string, cpu: number | null, memory: number, more: Partial<ProcessStats> = {}): ProcessStats => ({
  pid,
  name,
  cpu,
  memory,
  disk_read: 0,
  disk_written: 0,
  run_time: 100,
  user: 'ann',
  killable: true,
  ...more,
});

export const PROCESSES: ProcessStats[] = [
  proc(1, 'systemd', 0.2, 12 * MB, { user: 'root', killable: false }),
  proc(40, 'Xorg', 12.5, 300 * MB),
  proc(41, 'sleep', 0.1, 1 * MB),
  proc(77, 'firefox', 48.25, 2 * GB),
  proc(90, 'code', 12.5, 900 * MB),
];

export const BATTERY: BatteryStats = {
  percent: 76.4,
  charging: false,
  plugged_in: false,
  fully_charged: false,
  cycle_count: 312,
  health: 91.6,
  design_capacity: 5000,
  current_capacity: 3820,
  temperature: 30.25,
  minutes_remaining: 185,
  watts: -11.24,
  voltage: 11.8,
  amperage: -0.95,
  adapter_name: null,
  adapter_watts: null,
  power_in: 0,
  system_load: 11.2,
  battery_flow: -11.2,
  adapter_loss: 0,
};

export function stats(more: { cpu?: Partial<SystemStats['cpu']>; memory?: Partial<SystemStats['memory']>; network?: Partial<SystemStats['network']>; host?: Partial<SystemStats['host']>; battery?: BatteryStats | null; processes?: ProcessStats[] } = {}): SystemStats {
  return {
    cpu: { usage: 23.46, per_core: [10, 40.6, 100, 0], core_count: 4, brand: 'AMD EPYC 7B13', load_avg: [1.234, 0.5, 0.25], ...more.cpu },
    memory: { total: 16 * GB, used: 4 * GB, available: 12 * GB, swap_total: 2 * GB, swap_used: 256 * MB, ...more.memory },
    network: { rx_rate: 2048, tx_rate: 512, rx_total: 5 * GB, tx_total: 1 * GB, ...more.network },
    battery: more.battery === undefined ? null : more.battery,
    processes: more.processes ?? PROCESSES,
    host: { name: 'builder', os: 'Linux (Debian GNU/Linux 12 (bookworm))', kernel: '6.1.0', arch: 'x86_64', uptime: 90061, ...more.host },
  };
}

export const usage = (pid: number, name: string, more: Partial<ProcessUsage> = {}): ProcessUsage => ({
  pid,
  name,
  value: null,
  rx: 0,
  tx: 0,
  rx_rate: 0,
  tx_rate: 0,
  ...more,
});
