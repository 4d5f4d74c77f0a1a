// Small test pages that mount one screen component with its real dependencies (React, Tailwind,
// the engine on core.wasm), built with Vite from a folder under e2e/pages.
import fs from 'node:fs';
import path from 'node:path';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { build, type Plugin } from 'vite';
import { loadBuildConfig } from '../buildConfig';
import { makeTempDir, repoRoot, serveBuiltPage, type StaticServer } from './harness';
import { pageHtml } from './support/pageHtml';

/** Every test page is the same document around its own main.tsx, so it is given here. */
function pageDocument(html: string, title: string): Plugin {
  const source = pageHtml({ title, script: './main.tsx', reactRoot: true });
  return {
    name: 'test-page-document',
    enforce: 'pre',
    resolveId: (id) => (id === html ? html : null),
    load: (id) => (id === html ? source : null),
  };
}

/** Builds e2e/pages/NAME into a fresh folder and returns that folder. */
export async function buildComponentPage(name: string): Promise<string> {
  const root = path.join(repoRoot, 'ui', 'e2e', 'pages', name);
  if (!fs.existsSync(path.join(root, 'main.tsx'))) throw new Error(`no test page ${name}`);
  const html = path.join(root, 'index.html');
  const outDir = makeTempDir(`page-${name}`);
  await build({
    root,
    configFile: false,
    logLevel: 'error',
    base: '/',
    plugins: [pageDocument(html, name), tailwindcss(), react()],
    define: { __QUILLMOTH_CONFIG__: JSON.stringify(loadBuildConfig(repoRoot)) },
    resolve: { alias: { '@core-wasm': path.join(repoRoot, 'build', 'wasm', 'out') } },
    build: {
      outDir,
      emptyOutDir: true,
      target: 'es2022',
      assetsInlineLimit: 0,
      rollupOptions: { input: html },
    },
  });
  return outDir;
}

/** Builds e2e/pages/NAME and serves it; closing stops the server and removes the build. */
export async function serveComponentPage(name: string): Promise<StaticServer> {
  return serveBuiltPage(await buildComponentPage(name));
}
