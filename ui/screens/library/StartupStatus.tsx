import { buildSettings } from '../../cloud/buildSettings';
import type { StartupChecks } from './useStartupChecks';

/** One red line for each start-up check that failed; nothing while all is well. */
export function StartupProblems({ checks }: { checks: StartupChecks | null }) {
  if (!checks) return null;
  const { core, backend } = checks;
  const problems = [
    core.loaded ? '' : `Drawing core failed: ${core.reason}`,
    backend.reachable ? '' : `Backend unreachable: ${backend.reason}`,
  ].filter((problem) => problem !== '');
  if (problems.length === 0) return null;
  return (
    <footer className="mt-8 flex flex-col items-center gap-1 text-xs text-red-600">
      {problems.map((problem) => (
        <p key={problem}>{problem}</p>
      ))}
    </footer>
  );
}

/** The product's version and the versions it runs with, for whoever asks (the user menu's foot). */
export function AboutLine({ checks }: { checks: StartupChecks | null }) {
  const parts = [
    checks?.core.loaded ? `Drawing core ${checks.core.version}` : '',
    checks?.backend.reachable ? `Backend ${checks.backend.version}` : '',
  ].filter((part) => part !== '');
  return (
    <div className="px-4 pt-2 text-[11px] leading-4 text-neutral-400" data-testid="about-line">
      <p>Quillmoth {buildSettings.version}</p>
      {parts.length > 0 && <p>{parts.join(' · ')}</p>}
    </div>
  );
}
