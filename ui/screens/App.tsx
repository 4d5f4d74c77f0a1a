import { PlaceholderHome } from './PlaceholderHome';
import { TitleBar } from './TitleBar';
import { useStartupChecks } from './useStartupChecks';

export function App() {
  const checks = useStartupChecks();
  return (
    <div className="app-frame">
      <TitleBar />
      {checks ? (
        <PlaceholderHome checks={checks} />
      ) : (
        <main className="screen">
          <p className="status-line">Loading Quillmoth…</p>
        </main>
      )}
    </div>
  );
}
