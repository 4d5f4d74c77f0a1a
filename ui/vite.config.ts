import path from 'node:path';
import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import { loadBuildConfig } from './buildConfig.ts';

const uiDir = path.dirname(fileURLToPath(import.meta.url));
const repoRoot = path.resolve(uiDir, '..');
const wasmOutDir = path.join(repoRoot, 'build', 'wasm', 'out');
const config = loadBuildConfig(repoRoot);

/**
 * The icon-font style sheets list WOFF2, WOFF and EOT files; the web view reads WOFF2, so only
 * those are bundled into the program.
 */
function woff2OnlyIconFonts(): Plugin {
  return {
    name: 'quillmoth-woff2-only-icon-fonts',
    enforce: 'pre',
    transform(code, id) {
      if (!id.includes('flaticon-uicons') || !id.endsWith('.css')) return null;
      return code.replace(/,url\([^)]*\.(?:woff|eot)[^)]*\) format\("[^"]*"\)/g, '');
    },
  };
}

export default defineConfig({
  root: path.join(uiDir, 'assets'),
  base: '/',
  plugins: [woff2OnlyIconFonts(), tailwindcss(), react()],
  define: { __QUILLMOTH_CONFIG__: JSON.stringify(config) },
  resolve: { alias: { '@core-wasm': wasmOutDir } },
  server: {
    port: config.devServerPort,
    strictPort: true,
    host: '127.0.0.1',
    fs: { allow: [uiDir, wasmOutDir] },
  },
  build: {
    outDir: process.env.QUILLMOTH_DIST_DIR ?? path.join(repoRoot, 'dist'),
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
  },
  test: {
    root: uiDir,
    include: ['{bridge,engine,cloud,live,screens,shared}/**/*.test.{ts,tsx}'],
    // Those need the real backend binary; vitest.backend.config.ts runs them.
    exclude: ['**/*.backend.test.ts', '**/node_modules/**'],
    environment: 'node',
  },
});
