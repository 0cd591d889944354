import { render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { BatterySection } from '../../../src/system/FlowSections';
import { BATTERY } from './fixture';

// Another process viewer in the table: the energy note must follow it, never name one itself.
vi.mock('../../../src/shared/wording', async (original) => {
  const real = await original<typeof import('../../../src/shared/wording')>();
  return { ...real, wording: { ...real.wording, processViewer: 'Task Viewer' } };
});

describe('platform words in the system view', () => {
  it("take the process viewer's name from the wording table", () => {
    render(<BatterySection battery={BATTERY} rows={null} measuring={false} onRefresh={() => {}} terminated={new Set()} onKill={() => {}} />);
    expect(document.querySelector('.section-actions .section-note')!.textContent).toBe('Energy impact, the same measure Task Viewer shows');
  });
});
