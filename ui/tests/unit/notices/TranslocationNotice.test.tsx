import { render, screen } from '@testing-library/react';
import { expect, it } from 'vitest';
import { TranslocationNotice } from '../../../src/notices/TranslocationNotice';
import { installStandInBridge } from '../../support/standInBridge';

it('the translocation notice says what happened and how to move the application, and asks nothing', () => {
  const bridge = installStandInBridge();
  render(<TranslocationNotice />);
  const card = document.querySelector('.transloc > .transloc-card')!;
  expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Zelvo needs to be opened from Applications');
  expect(card.querySelector('p')!.textContent).toBe(
    'macOS is running this copy from a temporary location, which happens when an app is opened straight from the disk image or the Downloads folder. Scanning works, but Full Disk Access cannot be granted from here: macOS ties that permission to the app\'s location, and this one changes every time it opens.',
  );
  const steps = card.querySelectorAll('ol.transloc-steps > li');
  expect([...steps].map((li) => li.textContent)).toEqual([
    'Quit Zelvo.',
    'Drag Zelvo into your Applications folder.',
    'Open it from Applications. If macOS asks whether you want to open an app downloaded from the internet, click Open.',
  ]);
  expect([...steps].map((li) => [...li.querySelectorAll('strong')].map((b) => b.textContent))).toEqual([
    [],
    ['Zelvo', 'Applications'],
    ['Applications', 'Open'],
  ]);
  expect(card.lastElementChild!.className).toBe('transloc-foot');
  expect(card.lastElementChild!.textContent).toBe('Once it runs from Applications, this notice will not appear again.');
  expect(screen.queryAllByRole('button')).toEqual([]);
  expect(bridge.calls).toEqual([]);
});
