// Shapes of the records native commands answer. Keys are the wire's own (snake case).
// Optional values travel as null; non-finite numbers do too.

/** Category index 0..7: video, audio, image, document, developer, archive, app, other. */
export type CategoryIndex = number;

export interface Node {
  name: string;
  path: string;
  size: number;
  is_dir: boolean;
  file_count: number;
  category: CategoryIndex;
  /** Absent when the scan delivered none for this folder (all pruned, or at the depth limit). */
  children?: Node[];
  /** True for a folder the user may not read whole: what it holds is not counted. */
  unreadable?: boolean;
  /** True for what lies in a Trash (or is one), by the native rule: never offered for removal. */
  in_trash?: boolean;
  /** What the native side saw when it listed the entry; sent back with the path when it is removed. */
  identity?: string;
}

/** Folders a scan could not read: how many, and the paths of the first few. */
export interface Unreadable {
  count: number;
  paths: string[];
}

export interface CategoryStat {
  key: string;
  bytes: number;
  count: number;
}

export interface ScanResult {
  tree: Node;
  categories: CategoryStat[];
  elapsed_ms: number;
  /** Absent when every folder could be read. */
  unreadable?: Unreadable;
}

export interface DiskStats {
  name: string;
  total: number;
  used: number;
  available: number;
  /** The user's own Trash folder, where the Trash place leads; empty when there is none. */
  trash: string;
  /** Where the other places lead, the folders the desktop's file manager shows; each empty when there is none. */
  places: UserPlaces;
}

export interface UserPlaces {
  desktop: string;
  documents: string;
  downloads: string;
  videos: string;
  pictures: string;
  caches: string;
}

export interface SearchHit {
  name: string;
  path: string;
  size: number;
  is_dir: boolean;
  category: CategoryIndex;
  modified?: number | null;
  /** True for what lies in a Trash, by the native rule: never offered for removal. */
  in_trash?: boolean;
  /** What the native side saw when it listed the entry; sent back with the path when it is removed. */
  identity?: string;
}

export interface SearchResults {
  hits: SearchHit[];
  scanned: number;
  truncated: boolean;
}

export interface JunkItem {
  path: string;
  kind: string;
  size: number;
  file_count: number;
  note: string;
  refetch: boolean;
  /** Folders inside that could not be read: `size` is then at least what is there. */
  unreadable?: number;
  /** What the native side saw when it listed the entry; sent back with the path when it is removed. */
  identity?: string;
}

export interface JunkGroup {
  kind: string;
  note: string;
  refetch: boolean;
  total: number;
  items: JunkItem[];
}

export interface JunkReport {
  groups: JunkGroup[];
  total: number;
  elapsed_ms: number;
}

export interface AppInfo {
  name: string;
  path: string;
  bundle_id: string;
  version: string;
  size: number;
  file_count: number;
  system: boolean;
  modified: number | null;
}

export interface RelatedItem {
  path: string;
  kind: string;
  size: number;
  file_count: number;
  removable: boolean;
  /** Folders inside that could not be read: `size` is then at least what is there. */
  unreadable?: number;
  /** What the native side saw when it listed the entry; sent back with the path when it is removed. */
  identity?: string;
}

export interface AppDetail {
  app: AppInfo;
  related: RelatedItem[];
  total_size: number;
}

/** `application_icons`: PNG data keyed by bundle path. */
export type AppIcons = Record<string, string>;

export interface CpuStats {
  usage: number | null;
  per_core: (number | null)[];
  core_count: number;
  brand: string;
  load_avg: [number | null, number | null, number | null];
}

export interface MemoryStats {
  total: number;
  used: number;
  available: number;
  swap_total: number;
  swap_used: number;
}

export interface NetworkStats {
  rx_rate: number;
  tx_rate: number;
  rx_total: number;
  tx_total: number;
}

export interface BatteryStats {
  percent: number | null;
  charging: boolean;
  plugged_in: boolean;
  fully_charged: boolean;
  cycle_count: number | null;
  health: number | null;
  design_capacity: number | null;
  current_capacity: number | null;
  temperature: number | null;
  minutes_remaining: number | null;
  watts: number | null;
  voltage: number | null;
  amperage: number | null;
  adapter_name: string | null;
  adapter_watts: number | null;
  power_in: number | null;
  system_load: number | null;
  battery_flow: number | null;
  adapter_loss: number | null;
}

export interface HostInfo {
  name: string;
  os: string;
  kernel: string;
  arch: string;
  uptime: number;
}

export interface ProcessStats {
  pid: number;
  name: string;
  cpu: number | null;
  memory: number;
  disk_read: number;
  disk_written: number;
  run_time: number;
  user: string | null;
  killable: boolean;
  /** Why it may not be stopped, in kill_process's own words; absent where the native side says none. */
  refusal?: string | null;
}

export interface SystemStats {
  cpu: CpuStats;
  memory: MemoryStats;
  network: NetworkStats;
  battery: BatteryStats | null;
  processes: ProcessStats[];
  host: HostInfo;
}

/** One row of the per-process energy and network lists. */
export interface ProcessUsage {
  pid: number;
  name: string;
  value: number | null;
  rx: number;
  tx: number;
  rx_rate: number;
  tx_rate: number;
}
