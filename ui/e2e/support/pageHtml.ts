// The document of a test page: all it holds is its title and its one module script.

export interface PageHtmlOptions {
  title: string;
  /** The module script, relative to the page. */
  script: string;
  /** An element for React to render into, for pages that mount a screen component. */
  reactRoot?: boolean;
}

export function pageHtml({ title, script, reactRoot = false }: PageHtmlOptions): string {
  return (
    `<!doctype html><html lang="en"><head><meta charset="utf-8" /><title>${title}</title></head>` +
    `<body>${reactRoot ? '<div id="root"></div>' : ''}` +
    `<script type="module" src="${script}"></script></body></html>`
  );
}
