// One table for every process list of the view. Rows are memoised on their own figures, so a
// snapshot that leaves a process's figures alone leaves its row alone.
import { memo } from 'react';
import { TrashIcon } from '../shared/icons';
import { platformText } from '../shared/wording';
import { quitKey, type TableRow } from './rows';

/** The quit flow: `force` once the process was asked to quit and is still listed. */
export type KillHandler = (target: { pid: number; name: string }, force: boolean) => void;

export interface ProcessTableProps {
  rows: readonly TableRow[];
  metricLabel: string;
  secondaryLabel?: string;
  color: string;
  /** The processes sent a quit or force request, by `quitKey`. */
  terminated: ReadonlySet<string>;
  onKill: KillHandler;
  emptyText: string;
}

interface RowProps extends TableRow {
  color: string;
  withSecondary: boolean;
  requested: boolean;
  onKill: KillHandler;
}

const ProcessRow = memo(function ProcessRow(p: RowProps) {
  return (
    <tr>
      <td className="pname" title={p.user !== null ? `Owner: ${p.user}` : undefined}>
        {p.name}
      </td>
      <td className="num dim">{p.pid}</td>
      <td className="num metric">
        <span className="metric-bar" style={{ width: `${Math.min(100, Math.max(0, p.share * 100))}%`, background: p.color }} />
        <span className="metric-text">{p.metric}</span>
      </td>
      {p.withSecondary && <td className="num dim">{p.secondary}</td>}
      <td className="act">
        {p.killable ? (
          <button
            type="button"
            className={p.requested ? 'quit-btn force' : 'quit-btn'}
            title={p.requested ? 'It ignored the request to quit. Force it to stop' : 'Ask this process to quit'}
            onClick={() => p.onKill({ pid: p.pid, name: p.name }, p.requested)}
          >
            <TrashIcon size={12} />
            {p.requested ? 'Force' : 'Quit'}
          </button>
        ) : (
          <span className="quit-na" title={p.refusal ?? `Owned by the system; ${platformText('macOS')} will not let this be stopped`}>
            protected
          </span>
        )}
      </td>
    </tr>
  );
});

export const ProcessTable = memo(function ProcessTable({ rows, metricLabel, secondaryLabel, color, terminated, onKill, emptyText }: ProcessTableProps) {
  if (rows.length === 0) return <p className="panel-empty">{emptyText}</p>;
  const withSecondary = secondaryLabel !== undefined;
  return (
    <table className="ptable">
      <thead>
        <tr>
          <th>Process</th>
          <th className="num">PID</th>
          <th className="num">{metricLabel}</th>
          {withSecondary && <th className="num">{secondaryLabel}</th>}
          <th className="act" />
        </tr>
      </thead>
      <tbody>
        {rows.map((row) => (
          <ProcessRow
            key={row.pid}
            {...row}
            color={color}
            withSecondary={withSecondary}
            requested={terminated.has(quitKey(row.pid, row.name))}
            onKill={onKill}
          />
        ))}
      </tbody>
    </table>
  );
});
