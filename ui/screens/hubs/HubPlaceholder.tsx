import { Wordmark } from '../common/Brand';
import { TitleBar } from '../chrome/TitleBar';

/** The frame of Vovoz Ede and Zadi Ruz, waiting for their content. */
export function HubPlaceholder({
  title,
  description,
  onBack,
}: {
  title: string;
  description: string;
  onBack: () => void;
}) {
  return (
    <div className="absolute inset-0 flex flex-col bg-white" data-testid="hub-screen">
      <TitleBar />
      <header className="flex items-center justify-between border-b border-neutral-200 px-6 py-3">
        <button type="button" onClick={onBack}>
          <Wordmark />
        </button>
        <button
          type="button"
          onClick={onBack}
          className="rounded-lg border border-neutral-300 px-3 py-1.5 text-sm text-neutral-800 hover:bg-neutral-100"
        >
          Back to library
        </button>
      </header>
      <main className="mx-auto w-full max-w-5xl flex-1 overflow-auto px-6 py-8">
        <h1 className="text-2xl font-semibold text-neutral-900">{title}</h1>
        <p className="mt-1 text-sm text-neutral-500">{description}</p>
      </main>
    </div>
  );
}
