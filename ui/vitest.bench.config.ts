// Page benchmarks in the system Chromium (run by make bench, never by make test).
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

const uiDir = path.dirname(fileURLToPath(import.meta.url));

export default defineConfig({
  test: {
    root: uiDir,
    include: ['bench/**/*.bench.test.ts'],
    environment: 'node',
    testTimeout: 600_000,
    hookTimeout: 180_000,
    fileParallelism: false,
  },
});
