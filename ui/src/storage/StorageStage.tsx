// The storage stage's body: a placeholder, or the shown folder as a treemap or a list, with the
// tile menu over it.
import type { Node } from '../shared/types';
import { FileList } from './FileList';
import { NothingKept, NothingMatches, NothingScanned, NotReadable, ScanningPlaceholder } from './Placeholders';
import type { ViewMode } from './StorageBar';
import { TileMenu } from './TileMenu';
import { Treemap } from './Treemap';
import type { TileMenuAt } from './useTileMenu';

export interface StorageStageProps {
  scanning: boolean;
  current: Node | undefined;
  /** The current folder narrowed by the filter; null when nothing matches. */
  shown: Node | null;
  viewMode: ViewMode;
  selectedPath: string | null;
  tickedPaths: ReadonlySet<string>;
  menu: TileMenuAt | null;
  onSelect: (node: Node) => void;
  onZoom: (node: Node) => void;
  onReveal: (path: string) => void;
  onRemove: (node: Node) => void;
  onTick: (path: string) => void;
  onTickAll: (paths: string[], on: boolean) => void;
  onMenu: (node: Node, x: number, y: number) => void;
  onCloseMenu: () => void;
}

export function StorageStage(props: StorageStageProps) {
  const { scanning, current, shown, menu } = props;
  // What both displays of a folder take.
  const display = shown && { folder: shown, selectedPath: props.selectedPath, onZoom: props.onZoom, onSelect: props.onSelect };
  return (
    <div className="stage-body">
      {scanning ? (
        <ScanningPlaceholder />
      ) : !current ? (
        <NothingScanned />
      ) : !display ? (
        <NothingMatches />
      ) : !display.folder.children?.length ? (
        // The map would draw an empty frame; both displays say why instead.
        display.folder.unreadable ? <NotReadable /> : <NothingKept />
      ) : props.viewMode === 'treemap' ? (
        <Treemap {...display} onMenu={props.onMenu} />
      ) : (
        <FileList
          {...display}
          tickedPaths={props.tickedPaths}
          onTick={props.onTick}
          onTickAll={props.onTickAll}
          onReveal={props.onReveal}
        />
      )}
      {menu && !scanning && (
        <TileMenu
          node={menu.node}
          x={menu.x}
          y={menu.y}
          onOpen={props.onZoom}
          onReveal={(n) => props.onReveal(n.path)}
          onTrash={props.onRemove}
          onClose={props.onCloseMenu}
        />
      )}
    </div>
  );
}
