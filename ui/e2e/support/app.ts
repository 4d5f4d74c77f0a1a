// The program's page built against a real backend of its own and served as the program serves it.
import { buildPage, serveBuiltPage, startBackend, type RunningBackend } from '../harness';
import { openWithCleanup, type Closable } from './cleanup';

export interface AppOptions {
  /** Extra options of the backend (e.g. --confirm-email). */
  backendArgs?: readonly string[];
  /** The page also reaches its web API (sketch library, live sessions) on the backend. */
  webApiOnBackend?: boolean;
  /** The page is built as the program ships it, not in the test runner's mode (benchmarks). */
  shippedBuild?: boolean;
}

export interface ServedApp extends Closable {
  backend: RunningBackend;
  /** Where the built page is served. */
  url: string;
}

export function serveApp({
  backendArgs = [],
  webApiOnBackend = false,
  shippedBuild = false,
}: AppOptions = {}): Promise<ServedApp> {
  return openWithCleanup(async (onClose) => {
    const backend = await startBackend(backendArgs);
    onClose(() => backend.stop());
    const site = await serveBuiltPage(
      buildPage(backend.url, webApiOnBackend ? backend.url : undefined, shippedBuild),
    );
    onClose(() => site.close());
    return { backend, url: site.url };
  });
}
