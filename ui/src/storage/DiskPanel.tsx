import { CapacityBar, DiskGauge } from '../shared/DiskGauge';
import type { DiskStats } from '../shared/types';

/** The root volume's gauge and capacity bar, titled with its name. */
export function DiskPanel({ disk }: { disk: DiskStats }) {
  return (
    <section className="panel pinned disk-panel">
      <div className="panel-title">{`${disk.name || 'Disk'} storage`}</div>
      <DiskGauge disk={disk} />
      <CapacityBar disk={disk} />
    </section>
  );
}
