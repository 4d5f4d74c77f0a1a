// End-to-end runs of the built page in the system Chromium against a real backend.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

const uiDir = path.dirname(fileURLToPath(import.meta.url));

export default defineConfig({
  test: {
    root: uiDir,
    include: ['e2e/**/*.e2e.test.ts'],
    environment: 'node',
    testTimeout: 120_000,
    hookTimeout: 180_000,
    fileParallelism: false,
  },
});
