import { Wordmark } from '../common/Brand';
import { Icon } from '../common/Icon';
import { TitleBar } from '../chrome/TitleBar';

export type HubKind = 'brushes' | 'fonts';

interface HubTexts {
  title: string;
  description: string;
  icon: string;
  coming: string;
  sections: readonly string[];
}

const HUBS: Record<HubKind, HubTexts> = {
  brushes: {
    title: 'Vovoz Ede',
    description:
      'Create brushes, manage your library, and discover what other artists are sharing.',
    icon: 'fi-rr-paint-brush',
    coming:
      'Vovoz Ede is not ready yet. It is coming in a later version of Quillmoth, with these sections:',
    sections: ['Your brushes', 'Create', 'Community', 'Leaderboard'],
  },
  fonts: {
    title: 'Zadi Ruz',
    description: 'Upload fonts, manage your library, and discover what other artists are sharing.',
    icon: 'fi-rr-text',
    coming:
      'Zadi Ruz is not ready yet. It is coming in a later version of Quillmoth, with these sections:',
    sections: ['Your fonts', 'Upload', 'Community', 'Leaderboard'],
  },
};

/** The frame of Vovoz Ede and Zadi Ruz, saying plainly what is still to come in it. */
export function HubPlaceholder({ hub, onBack }: { hub: HubKind; onBack: () => void }) {
  const texts = HUBS[hub];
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
        <h1 className="text-2xl font-semibold text-neutral-900">{texts.title}</h1>
        <p className="mt-1 text-sm text-neutral-500">{texts.description}</p>
        <section className="mt-8 flex max-w-xl gap-4 rounded-2xl border border-dashed border-neutral-300 p-6">
          <Icon name={texts.icon} className="mt-0.5 text-xl text-neutral-400" />
          <div className="text-sm text-neutral-700">
            <p>{texts.coming}</p>
            <ul className="mt-3 flex flex-wrap gap-2">
              {texts.sections.map((section) => (
                <li
                  key={section}
                  className="rounded-full bg-neutral-100 px-3 py-1 text-xs font-medium text-neutral-600"
                >
                  {section}
                </li>
              ))}
            </ul>
          </div>
        </section>
      </main>
    </div>
  );
}
