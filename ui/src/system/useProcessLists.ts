// The energy and network lists, polled only while their section is open in the shown view. Each
// has one call in flight at most; a due load meanwhile is skipped. A late energy answer is kept,
// a late network answer dropped. A failure empties the list without a word: the native side
// already serves its cached rows where it has any.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { ProcessUsage } from '../shared/types';
import { processEnergy, processNetwork } from './commands';
import { energyRefreshMs, networkRefreshMs, type Section } from './model';
import { usePoll } from './usePoll';

const noRows: ProcessUsage[] = [];

export function useProcessLists(hidden: boolean, openSection: Section | null) {
  const [energyRows, setEnergyRows] = useState<ProcessUsage[] | null>(null);
  const [networkRows, setNetworkRows] = useState<ProcessUsage[] | null>(null);
  const [measuringEnergy, setMeasuringEnergy] = useState(false);
  const energyInFlight = useRef(false);

  const loadEnergy = useCallback((force: boolean) => {
    if (energyInFlight.current) return;
    energyInFlight.current = true;
    if (force) setMeasuringEnergy(true);
    processEnergy(force)
      .then(setEnergyRows, () => setEnergyRows(noRows))
      .finally(() => {
        energyInFlight.current = false;
        setMeasuringEnergy(false);
      });
  }, []);
  const refreshEnergy = useCallback(() => loadEnergy(true), [loadEnergy]);

  const energyOpen = !hidden && openSection === 'battery';
  useEffect(() => {
    if (!energyOpen) return;
    loadEnergy(false);
    const timer = setInterval(() => loadEnergy(false), energyRefreshMs);
    return () => clearInterval(timer);
  }, [energyOpen, loadEnergy]);

  usePoll(!hidden && openSection === 'network', networkRefreshMs, processNetwork, setNetworkRows, () => setNetworkRows(noRows));

  return { energyRows, networkRows, measuringEnergy, refreshEnergy };
}
