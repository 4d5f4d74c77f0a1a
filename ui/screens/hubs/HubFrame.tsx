// The page frame both hubs share: title bar, a header that goes back, the title, the tabs and
// the open tab's content (or the loading line until the hub has loaded).
import type { ReactNode } from 'react';
import { TitleBar } from '../chrome/TitleBar';
import { Wordmark } from '../common/Brand';

export interface HubTab<Id extends string> {
  id: Id;
  label: string;
  shortLabel: string;
}

export interface HubFrameProps<Id extends string> {
  title: string;
  description: string;
  loadingText: string;
  loading: boolean;
  tabs: readonly HubTab<Id>[];
  tab: Id;
  onTab: (tab: Id) => void;
  onBack: () => void;
  children: ReactNode;
}

function TabButton<Id extends string>(props: {
  tab: HubTab<Id>;
  selected: boolean;
  onSelect: () => void;
}) {
  const look = props.selected
    ? 'bg-neutral-900 text-white'
    : 'text-neutral-600 hover:bg-neutral-100 hover:text-neutral-900';
  return (
    <button
      type="button"
      role="tab"
      aria-selected={props.selected}
      onClick={props.onSelect}
      className={`rounded-full px-3 py-1.5 text-sm font-medium whitespace-nowrap ${look}`}
    >
      <span className="hidden sm:inline">{props.tab.label}</span>
      <span className="sm:hidden">{props.tab.shortLabel}</span>
    </button>
  );
}

export function HubFrame<Id extends string>(props: HubFrameProps<Id>) {
  return (
    <div className="absolute inset-0 flex flex-col bg-white" data-testid="hub-screen">
      <TitleBar />
      <header className="flex items-center justify-between border-b border-neutral-200 px-4 py-3 sm:px-6">
        <button type="button" onClick={props.onBack} aria-label="Quillmoth">
          <Wordmark />
        </button>
        <button
          type="button"
          onClick={props.onBack}
          className="rounded-lg border border-neutral-300 px-3 py-1.5 text-sm text-neutral-800 hover:bg-neutral-100"
        >
          Back to library
        </button>
      </header>
      <main className="flex-1 overflow-auto" data-testid="hub-scroll" data-hub-scroll="">
        <div className="mx-auto w-full max-w-5xl px-4 py-6 sm:px-6 sm:py-8">
          <h1 className="text-2xl font-semibold text-neutral-900">{props.title}</h1>
          <p className="mt-1 text-sm text-neutral-500">{props.description}</p>
          {props.loading ? (
            <p className="mt-10 text-center text-sm text-neutral-500">{props.loadingText}</p>
          ) : (
            <>
              <div
                role="tablist"
                aria-label={props.title}
                className="mt-6 flex gap-1 overflow-x-auto border-b border-neutral-200 pb-3"
              >
                {props.tabs.map((tab) => (
                  <TabButton
                    key={tab.id}
                    tab={tab}
                    selected={tab.id === props.tab}
                    onSelect={() => props.onTab(tab.id)}
                  />
                ))}
              </div>
              <div role="tabpanel" className="mt-6">
                {props.children}
              </div>
            </>
          )}
        </div>
      </main>
    </div>
  );
}
