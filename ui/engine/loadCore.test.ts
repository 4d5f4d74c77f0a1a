import { describe, expect, it } from 'vitest';
import { loadCoreInNode } from './testing/nodeCore';

describe('the drawing core built to WebAssembly', () => {
  it('answers with the version of the build', async () => {
    const core = await loadCoreInNode();
    expect(core.coreVersion()).toBe('0.1.5');
  });
});
