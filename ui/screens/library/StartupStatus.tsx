import { useStartupChecks } from './useStartupChecks';

/** One quiet line each: the drawing core loaded, the backend answered. */
export function StartupStatus() {
  const checks = useStartupChecks();
  const { core, backend } = checks ?? {};
  return (
    <footer className="mt-8 flex flex-col items-center gap-1 text-xs">
      {core && (
        <p className={core.loaded ? 'text-neutral-400' : 'text-red-600'} data-testid="core-status">
          {core.loaded ? `Drawing core ${core.version}` : `Drawing core failed: ${core.reason}`}
        </p>
      )}
      {backend && (
        <p
          className={backend.reachable ? 'text-neutral-400' : 'text-red-600'}
          data-testid="backend-status"
        >
          {backend.reachable
            ? `Backend ${backend.version} is reachable`
            : `Backend unreachable: ${backend.reason}`}
        </p>
      )}
    </footer>
  );
}
