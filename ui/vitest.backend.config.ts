import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The real client library in Node against the real quillmoth-backend binary (built first).
const uiDir = path.dirname(fileURLToPath(import.meta.url));

export default defineConfig({
  // The tests live outside ui/, so the client packages are named by their folder here.
  resolve: {
    alias: {
      '@supabase/supabase-js': path.join(uiDir, 'node_modules/@supabase/supabase-js'),
      ws: path.join(uiDir, 'node_modules/ws'),
    },
  },
  test: {
    root: path.resolve(uiDir, '..'),
    include: ['backend/tests/client/**/*.test.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
