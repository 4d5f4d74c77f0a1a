// A bare page of one module script, built with Vite against the current core.wasm: for tests
// that reach page modules directly, without a screen around them.
import fs from 'node:fs';
import path from 'node:path';
import { build } from 'vite';
import { makeTempDir, repoRoot } from '../harness';
import { pageHtml } from './pageHtml';

/**
 * Builds a page titled `name` whose only script is `entry` (module source; imports by absolute
 * path) into a fresh folder and returns that folder.
 */
export async function buildScriptPage(name: string, entry: string): Promise<string> {
  const sourceDir = makeTempDir(`${name}-src`);
  const outDir = makeTempDir(name);
  try {
    fs.writeFileSync(
      path.join(sourceDir, 'index.html'),
      pageHtml({ title: name, script: './main.js' }),
    );
    fs.writeFileSync(path.join(sourceDir, 'main.js'), entry);
    await build({
      root: sourceDir,
      configFile: false,
      logLevel: 'error',
      base: '/',
      resolve: { alias: { '@core-wasm': path.join(repoRoot, 'build', 'wasm', 'out') } },
      build: { outDir, emptyOutDir: true, target: 'es2022', assetsInlineLimit: 0 },
    });
    return outDir;
  } catch (error) {
    fs.rmSync(outDir, { recursive: true, force: true });
    throw error;
  } finally {
    fs.rmSync(sourceDir, { recursive: true, force: true });
  }
}
