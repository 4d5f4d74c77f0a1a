import type { StartupChecks } from './useStartupChecks';

/** Stands in for the sketch library until it is built: shows that core and backend answered. */
export function PlaceholderHome({ checks }: { checks: StartupChecks }) {
  const { core, backend } = checks;
  return (
    <main className="screen" data-testid="placeholder-home">
      <h1>Quillmoth</h1>
      <p className={core.loaded ? 'status-line' : 'status-line failed'} data-testid="core-status">
        {core.loaded ? `Drawing core ${core.version}` : `Drawing core failed: ${core.reason}`}
      </p>
      <p
        className={backend.reachable ? 'status-line' : 'status-line failed'}
        data-testid="backend-status"
      >
        {backend.reachable
          ? `Backend ${backend.version} is reachable`
          : `Backend unreachable: ${backend.reason}`}
      </p>
    </main>
  );
}
