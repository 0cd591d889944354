// The row sets of the process tables, each recomputed only when its inputs change.
import { useMemo } from 'react';
import type { ProcessUsage, SystemStats } from '../shared/types';
import { busiestRows, byPid, energyTableRows, largestRows, networkTableRows, OVERVIEW_ROWS } from './rows';

export function useRowSets(stats: SystemStats | null, energyRows: ProcessUsage[] | null, networkRows: ProcessUsage[] | null) {
  const processes = stats?.processes;
  const busiest = useMemo(() => busiestRows(processes ?? []), [processes]);
  const overview = useMemo(() => busiest.slice(0, OVERVIEW_ROWS), [busiest]);
  const largest = useMemo(() => largestRows(processes ?? []), [processes]);
  const known = useMemo(() => byPid(processes ?? []), [processes]);
  const energy = useMemo(() => (energyRows ? energyTableRows(energyRows, known) : null), [energyRows, known]);
  const network = useMemo(() => (networkRows ? networkTableRows(networkRows, known) : null), [networkRows, known]);
  return { busiest, overview, largest, energy, network };
}
