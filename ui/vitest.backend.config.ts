import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import { loadBuildConfig } from './buildConfig.ts';

// The real client library in Node against the real quillmoth-backend binary (built first).
const uiDir = path.dirname(fileURLToPath(import.meta.url));

export default defineConfig({
  // Page modules under test read the build settings at import time.
  define: { __QUILLMOTH_CONFIG__: JSON.stringify(loadBuildConfig(path.resolve(uiDir, '..'))) },
  // The tests live outside ui/, so the client packages are named by their folder here.
  resolve: {
    alias: {
      '@supabase/supabase-js': path.join(uiDir, 'node_modules/@supabase/supabase-js'),
      ws: path.join(uiDir, 'node_modules/ws'),
    },
  },
  test: {
    root: path.resolve(uiDir, '..'),
    include: [
      'backend/tests/client/**/*.test.ts',
      'backend/tests/realtime/**/*.test.ts',
      'ui/**/*.backend.test.ts',
    ],
    exclude: ['**/node_modules/**'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
