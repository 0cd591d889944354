// The once-a-second snapshot while the view is shown. A tick is skipped while the previous call
// runs, and an answer that arrives after the view was hidden is dropped. The in-flight mark is a
// ref, not state: marking a call sent must not render the view again.
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../shared/bridge';
import type { SystemStats } from '../shared/types';
import { systemStats } from './commands';
import { emptyHistory, sampleIntervalMs, withSample, type ChartHistory } from './model';

export interface Sampling {
  latestStats: SystemStats | null;
  chartHistory: ChartHistory;
  samplingError: string | null;
}

export function useSampling(hidden: boolean): Sampling {
  const [latestStats, setLatestStats] = useState<SystemStats | null>(null);
  const [chartHistory, setChartHistory] = useState<ChartHistory>(emptyHistory);
  const [samplingError, setSamplingError] = useState<string | null>(null);
  const statsInFlight = useRef(false);

  useEffect(() => {
    if (hidden) return;
    let shown = true;
    const tick = () => {
      if (statsInFlight.current) return;
      statsInFlight.current = true;
      systemStats()
        .then(
          (stats) => {
            if (!shown) return;
            setLatestStats(stats);
            setSamplingError(null);
            setChartHistory((history) => withSample(history, stats));
          },
          (e) => {
            if (shown) setSamplingError(errorText(e));
          },
        )
        .finally(() => {
          statsInFlight.current = false;
        });
    };
    tick();
    const timer = setInterval(tick, sampleIntervalMs);
    return () => {
      shown = false;
      clearInterval(timer);
    };
  }, [hidden]);

  return { latestStats, chartHistory, samplingError };
}
