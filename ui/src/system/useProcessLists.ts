// The energy and network lists, polled only while their section is open in the shown view. Each
// has one call in flight at most; a due load meanwhile is skipped. A late energy answer is kept,
// a late network answer dropped. A failure empties the list without a word: the native side
// already serves its cached rows where it has any.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { ProcessUsage } from '../shared/types';
import { processEnergy, processNetwork } from './commands';
import { energyRefreshMs, networkRefreshMs, type Section } from './model';

const noRows: ProcessUsage[] = [];

export function useProcessLists(hidden: boolean, openSection: Section | null) {
  const [energyRows, setEnergyRows] = useState<ProcessUsage[] | null>(null);
  const [networkRows, setNetworkRows] = useState<ProcessUsage[] | null>(null);
  const [measuringEnergy, setMeasuringEnergy] = useState(false);
  const energyInFlight = useRef(false);
  const networkInFlight = useRef(false);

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

  const networkOpen = !hidden && openSection === 'network';
  useEffect(() => {
    if (!networkOpen) return;
    let open = true;
    const load = () => {
      if (networkInFlight.current) return;
      networkInFlight.current = true;
      processNetwork()
        .then(
          (rows) => open && setNetworkRows(rows),
          () => open && setNetworkRows(noRows),
        )
        .finally(() => {
          networkInFlight.current = false;
        });
    };
    load();
    const timer = setInterval(load, networkRefreshMs);
    return () => {
      open = false;
      clearInterval(timer);
    };
  }, [networkOpen]);

  return { energyRows, networkRows, measuringEnergy, refreshEnergy };
}
