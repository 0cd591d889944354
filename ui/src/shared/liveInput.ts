// Whether what is drawn here is the page the user works in. A tree drawn out of sight (the
// start-up warm-up) renders under `false`: nothing in it listens on the window, moves focus or
// scrolls, so it can never take a key, a press or the focus from the real page.
import { createContext, useContext } from 'react';

export const LiveInput = createContext(true);

export const useLiveInput = () => useContext(LiveInput);
