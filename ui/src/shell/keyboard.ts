// The root's own key: Command/Control+F opens search from anywhere. The keys of views and
// overlays are theirs (shared/keys).
import { useWindowKeys } from '../shared/keys';

/** Command+F or Control+F, in either case, wherever the focus is. */
export function isSearchShortcut(e: KeyboardEvent): boolean {
  return (e.metaKey || e.ctrlKey) && (e.key === 'f' || e.key === 'F');
}

/** Opens search on Command/Control+F; listens in the capture phase so no field or overlay keeps it. */
export function useSearchShortcut(onSearch: () => void) {
  useWindowKeys(
    (e) => {
      if (!isSearchShortcut(e)) return;
      e.preventDefault();
      onSearch();
    },
    true,
    true,
  );
}
