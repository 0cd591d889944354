// The product's version, written into the page by its build from the repository's VERSION file.
declare const __ZELVO_VERSION__: string;

export const productVersion: string = __ZELVO_VERSION__;
