// What a suite opens once before its tests and closes after them.
import { afterAll, beforeAll } from 'vitest';
import type { Closable } from './cleanup';

/**
 * Opens what `open` answers before the suite's tests and closes it after them. The handle is
 * filled in when the suite starts: tests and later hooks read it, the describe body must not.
 */
export function openForSuite<T extends Closable>(open: () => Promise<T>): T {
  // Empty until beforeAll has run, which is before anything may read it.
  const handle = {} as T;
  let opened: T | undefined;
  beforeAll(async () => {
    opened = await open();
    Object.assign(handle, opened);
  });
  afterAll(async () => {
    await opened?.close();
  });
  return handle;
}
