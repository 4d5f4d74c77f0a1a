import { useEffect, useState, type ComponentType } from 'react';
import type { UserBrush } from '../../cloud/brushes';
import { brushCore } from '../../engine/brush';
import type { BrushCoreModule } from '../../engine/brushTypes';
import { creatorCore, type CreatorCoreModule } from '../../engine/creatorCore';
import { sharedCore } from '../../engine/loadCore';
import { GrainSection } from './GrainSection';
import { Previews } from './Previews';
import { SECTIONS, type SectionId } from './sections';
import { ShapeSection } from './ShapeSection';
import {
  AboutSection,
  ColorDynamicsSection,
  DynamicsSection,
  PropertiesSection,
  StrokePathSection,
} from './SimpleSections';
import { TaperSection } from './TaperSection';
import { TestArea } from './TestArea';
import { TileEditor } from './TileEditor';
import { useCreator, type Creator } from './useCreator';

export interface BrushCreatorProps {
  /** The complete brush to edit (with its stamp image), or none for a new brush. */
  editBrush?: UserBrush;
  /** Called after an edited brush was saved, and on "Cancel edit". */
  onEditComplete?: () => void;
}

type Core = BrushCoreModule & CreatorCoreModule;

const SECTION_VIEWS: Readonly<
  Record<Exclude<SectionId, 'taper'>, ComponentType<{ creator: Creator }>>
> = {
  'stroke-path': StrokePathSection,
  shape: ShapeSection,
  grain: GrainSection,
  'color-dynamics': ColorDynamicsSection,
  dynamics: DynamicsSection,
  properties: PropertiesSection,
  about: AboutSection,
};

function SectionBody({ core, creator }: { core: Core; creator: Creator }) {
  if (creator.section === 'taper') {
    return (
      <TaperSection
        definition={creator.definition}
        change={creator.change}
        curve={(q, sharpness) => core.brushTaperTipCurve(q, sharpness)}
      />
    );
  }
  const View = SECTION_VIEWS[creator.section];
  return <View creator={creator} />;
}

function Messages({ creator }: { creator: Creator }) {
  const { error, success } = creator.messages;
  return (
    <>
      {error && (
        <p role="alert" className="text-sm text-red-600">
          {error}
        </p>
      )}
      {success && (
        <p role="status" className="text-sm text-green-700">
          {success}
        </p>
      )}
    </>
  );
}

function CreatorScreen({ core, editBrush, onEditComplete }: BrushCreatorProps & { core: Core }) {
  const creator = useCreator(core, editBrush, onEditComplete);
  const open = SECTIONS.find((s) => s.id === creator.section) ?? SECTIONS[0];
  return (
    <section data-testid="brush-creator" className="space-y-5 p-6 text-sm text-neutral-700">
      <header>
        <h2 className="text-lg font-semibold text-neutral-900">
          {creator.editing ? 'Edit brush' : 'Brush Creator'}
        </h2>
        <p className="text-sm text-neutral-500">
          Shape + grain make your brush. Dive into every section to build something complex.
        </p>
      </header>
      <Previews core={core} creator={creator} />
      <div className="flex gap-6">
        <nav aria-label="Brush creator sections" className="w-44 shrink-0">
          <p className="mb-2 text-[11px] font-semibold tracking-wide text-neutral-500 uppercase">
            Brush Creator
          </p>
          <ul className="space-y-1">
            {SECTIONS.map((s) => (
              <li key={s.id}>
                <button
                  type="button"
                  aria-current={s.id === creator.section ? 'page' : undefined}
                  onClick={() => creator.chooseSection(s.id)}
                  className={`w-full rounded-lg px-3 py-1.5 text-left text-sm ${
                    s.id === creator.section
                      ? 'bg-neutral-900 font-medium text-white'
                      : 'text-neutral-700 hover:bg-neutral-100'
                  }`}
                >
                  {s.label}
                </button>
              </li>
            ))}
          </ul>
        </nav>
        <div className="min-w-0 flex-1 space-y-4" data-section={creator.section}>
          <h3 className="text-base font-semibold text-neutral-900">{open?.label}</h3>
          {open?.intro && <p className="text-xs text-neutral-500">{open.intro}</p>}
          <SectionBody core={core} creator={creator} />
          <Messages creator={creator} />
        </div>
        <div className="w-[22rem] shrink-0">
          <TestArea core={core} creator={creator} />
        </div>
      </div>
      {creator.tileEditorOpen && <TileEditor creator={creator} />}
    </section>
  );
}

/**
 * The screen is rebuilt when another brush is given to edit; when the edited brush is taken away
 * after its save or "Cancel edit", the screen has already reset itself and keeps its message.
 */
function useEditSession(editBrush: UserBrush | undefined): number {
  const [session, setSession] = useState({ brush: editBrush, key: 0 });
  if (session.brush !== editBrush) {
    setSession({ brush: editBrush, key: editBrush ? session.key + 1 : session.key });
  }
  return session.key;
}

/** The "Create" tab of Vovoz Ede: designs, tests and saves a brush of the user's. */
export function BrushCreator({ editBrush, onEditComplete }: BrushCreatorProps) {
  const [core, setCore] = useState<Core | null>(null);
  const [failed, setFailed] = useState(false);
  const session = useEditSession(editBrush);
  useEffect(() => {
    let live = true;
    sharedCore().then(
      (loaded) => {
        if (live) setCore(Object.assign(brushCore(loaded), creatorCore(loaded)));
      },
      () => {
        if (live) setFailed(true);
      },
    );
    return () => {
      live = false;
    };
  }, []);
  if (!core) {
    return (
      <section data-testid="brush-creator" className="p-6 text-sm text-neutral-500">
        {failed ? 'The brush engine could not be loaded.' : 'Loading…'}
      </section>
    );
  }
  return (
    <CreatorScreen
      key={session}
      core={core}
      {...(editBrush ? { editBrush } : {})}
      {...(onEditComplete ? { onEditComplete } : {})}
    />
  );
}
