// The scope chips and the category chips under the field.
import { categoryIcons } from '../shared/icons';
import { categoryKeys, categoryLabel, categorySwatch, type CategoryKey } from '../shared/palette';
import type { ToggleSet } from '../shared/toggleSet';
import { platformText } from '../shared/wording';
import type { Scope } from './model';

export interface SearchFiltersProps {
  scope: Scope;
  onScope: (s: Scope) => void;
  homeKnown: boolean;
  filter: ToggleSet<CategoryKey>;
}

export function SearchFilters({ scope, onScope, homeKnown, filter }: SearchFiltersProps) {
  const scopes: { id: Scope; label: string; disabled: boolean }[] = [
    { id: 'mac', label: platformText('Whole Mac'), disabled: false },
    { id: 'home', label: 'Home folder', disabled: !homeKnown },
  ];
  return (
    <div className="search-filters">
      <div className="chip-row" role="group" aria-label="Search in">
        {scopes.map((s) => (
          <button
            key={s.id}
            type="button"
            className={`chip${scope === s.id ? ' on' : ''}`}
            aria-pressed={scope === s.id}
            disabled={s.disabled}
            onClick={() => onScope(s.id)}
          >
            {s.label}
          </button>
        ))}
      </div>
      <div className="chip-row wrap" role="group" aria-label="File types">
        {categoryKeys.map((key) => {
          const Icon = categoryIcons[key];
          const on = filter.items.has(key);
          const swatch = categorySwatch(key);
          return (
            <button
              key={key}
              type="button"
              className={`chip type${on ? ' on' : ''}`}
              aria-pressed={on}
              style={on ? { borderColor: swatch } : undefined}
              onClick={() => filter.toggle(key)}
            >
              <span className="chip-icon" style={{ color: swatch }}>
                <Icon size={12} />
              </span>
              {categoryLabel(key)}
            </button>
          );
        })}
        {filter.items.size > 0 && (
          <button type="button" className="link-btn" onClick={filter.clear}>
            Clear
          </button>
        )}
      </div>
    </div>
  );
}
