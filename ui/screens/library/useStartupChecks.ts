import { useEffect, useState } from 'react';
import { buildSettings } from '../../cloud/buildSettings';
import { checkBackendHealth, type BackendHealth } from '../../cloud/health';
import { loadCore } from '../../engine/loadCore';

export type CoreStatus = { loaded: true; version: string } | { loaded: false; reason: string };

export interface StartupChecks {
  core: CoreStatus;
  backend: BackendHealth;
}

async function loadCoreStatus(): Promise<CoreStatus> {
  try {
    const core = await loadCore();
    return { loaded: true, version: core.coreVersion() };
  } catch (error) {
    return { loaded: false, reason: error instanceof Error ? error.message : String(error) };
  }
}

/** Loads the drawing core and asks the backend for its health; null until both have answered. */
export function useStartupChecks(): StartupChecks | null {
  const [checks, setChecks] = useState<StartupChecks | null>(null);
  useEffect(() => {
    let cancelled = false;
    void Promise.all([loadCoreStatus(), checkBackendHealth(buildSettings.backendUrl)]).then(
      ([core, backend]) => {
        if (!cancelled) setChecks({ core, backend });
      },
    );
    return () => {
      cancelled = true;
    };
  }, []);
  return checks;
}
