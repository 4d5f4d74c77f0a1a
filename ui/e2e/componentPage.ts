// Small test pages that mount one screen component with its real dependencies (React, Tailwind,
// the engine on core.wasm), built with Vite from a folder under e2e/pages.
import fs from 'node:fs';
import path from 'node:path';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { build } from 'vite';
import { loadBuildConfig } from '../buildConfig';
import { makeTempDir, repoRoot } from './harness';

/** Builds e2e/pages/NAME into a fresh folder and returns that folder. */
export async function buildComponentPage(name: string): Promise<string> {
  const outDir = makeTempDir(`page-${name}`);
  const root = path.join(repoRoot, 'ui', 'e2e', 'pages', name);
  if (!fs.existsSync(path.join(root, 'index.html'))) throw new Error(`no test page ${name}`);
  await build({
    root,
    configFile: false,
    logLevel: 'error',
    base: '/',
    plugins: [tailwindcss(), react()],
    define: { __QUILLMOTH_CONFIG__: JSON.stringify(loadBuildConfig(repoRoot)) },
    resolve: { alias: { '@core-wasm': path.join(repoRoot, 'build', 'wasm', 'out') } },
    build: { outDir, emptyOutDir: true, target: 'es2022', assetsInlineLimit: 0 },
  });
  return outDir;
}
