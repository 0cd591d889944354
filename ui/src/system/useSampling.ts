// The once-a-second snapshot while the view is shown, through the one poll: a tick skipped while
// the previous call runs, an answer that arrives after the view was hidden dropped.
import { useState } from 'react';
import { errorText } from '../shared/bridge';
import type { SystemStats } from '../shared/types';
import { systemStats } from './commands';
import { emptyHistory, sampleIntervalMs, withSample, type ChartHistory } from './model';
import { usePoll } from './usePoll';

export interface Sampling {
  latestStats: SystemStats | null;
  chartHistory: ChartHistory;
  samplingError: string | null;
}

export function useSampling(hidden: boolean): Sampling {
  const [latestStats, setLatestStats] = useState<SystemStats | null>(null);
  const [chartHistory, setChartHistory] = useState<ChartHistory>(emptyHistory);
  const [samplingError, setSamplingError] = useState<string | null>(null);

  usePoll(
    !hidden,
    sampleIntervalMs,
    systemStats,
    (stats) => {
      setLatestStats(stats);
      setSamplingError(null);
      setChartHistory((history) => withSample(history, stats));
    },
    (e) => setSamplingError(errorText(e)),
  );

  return { latestStats, chartHistory, samplingError };
}
