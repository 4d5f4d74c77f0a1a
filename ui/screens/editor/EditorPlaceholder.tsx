import { TitleBar } from '../chrome/TitleBar';
import type { SketchLaunch } from '../shell/launch';

/** Stands in for the editor screen: shows which sketch it was opened on. */
export function EditorPlaceholder({
  launch,
  onBack,
}: {
  launch: SketchLaunch;
  onBack: () => void;
}) {
  return (
    <div className="flex h-full flex-col bg-white" data-testid="editor-screen">
      <TitleBar />
      <header className="flex items-center gap-3 border-b border-neutral-200 px-4 py-2">
        <button
          type="button"
          onClick={onBack}
          className="rounded-lg border border-neutral-300 px-3 py-1 text-sm text-neutral-800 hover:bg-neutral-100"
        >
          Back
        </button>
        <span className="text-sm font-medium text-neutral-900">
          {launch.title || 'Untitled sketch'}
        </span>
        <span className="text-xs text-neutral-500">
          {launch.width} × {launch.height}
        </span>
      </header>
      <main className="flex-1 bg-neutral-100" />
    </div>
  );
}
