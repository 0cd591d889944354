// The widths of the font the map's labels are drawn in, so a label is cut where it really ends:
// fonts differ by a tenth and more in width, and a rule of thumb made for one overflows in another.
// Each character is measured once per weight, on a canvas in the page's own font.
import { fixedMeasure, type TextMeasure } from './layout';

const REFERENCE = 100;
const DIGITS = '0123456789';

function canvasMeasure(doc: Document): TextMeasure | null {
  const ctx = doc.createElement('canvas').getContext('2d');
  if (!ctx) return null;
  const family = doc.defaultView?.getComputedStyle(doc.body).fontFamily || 'sans-serif';
  // One table per weight, so a lookup builds no key.
  const tables = new Map<number, Map<string, number>>();
  let weightSet = -1;
  const raw = (ch: string, weight: number) => {
    if (weight !== weightSet) {
      ctx.font = `${weight} ${REFERENCE}px ${family}`;
      weightSet = weight;
    }
    return ctx.measureText(ch).width / REFERENCE;
  };
  const unit = (ch: string, weight: number) => {
    let table = tables.get(weight);
    if (!table) tables.set(weight, (table = new Map()));
    let w = table.get(ch);
    if (w === undefined) {
      // Sizes are drawn in tabular figures: every digit takes the widest one's room.
      w = DIGITS.includes(ch) ? Math.max(...Array.from(DIGITS, (d) => raw(d, weight))) : raw(ch, weight);
      table.set(ch, w);
    }
    return w;
  };
  return { char: (ch, fontSize, weight) => unit(ch, weight) * fontSize };
}

let shared: TextMeasure | null = null;
let takenEarly = false;

/**
 * The page's measure, made on first use. Where fonts cannot be told (no font loading in the
 * engine, no canvas) the rule of thumb stands.
 */
export function pageMeasure(doc: Document = document): TextMeasure {
  if (shared) return shared;
  if (!doc.fonts) return fixedMeasure;
  shared = canvasMeasure(doc) ?? fixedMeasure;
  takenEarly = doc.fonts.status !== 'loaded';
  return shared;
}

/** Once the fonts have loaded: a measure taken before then is taken again; the same one otherwise. */
export function pageMeasureAfterFonts(doc: Document = document): TextMeasure {
  if (takenEarly) {
    shared = null;
    takenEarly = false;
  }
  return pageMeasure(doc);
}
