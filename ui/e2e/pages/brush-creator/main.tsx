// The brush creator on a real engine and a real backend, beside the editor's own list of the
// user's brushes (which follows the brushes-updated event), signed up as the account the URL names.
import '../../../assets/styles.css';
import '@flaticon/flaticon-uicons/css/regular/rounded.css';
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { backend } from '../../../cloud/backendClient';
import { pageBrushStore, type UserBrush } from '../../../cloud/brushes';
import { brushCore, resolvePreviewSettings } from '../../../engine/brush';
import type { BrushCoreModule } from '../../../engine/brushTypes';
import { sharedCore } from '../../../engine/loadCore';
import { BrushCreator } from '../../../screens/creator/BrushCreator';
import { drawResultPreview } from '../../../screens/creator/resultPreview';
import { mergeDefinition } from '../../../screens/creator/useCreator';
import { useBrushList } from '../../../screens/editor/engine/useBrushList';

export interface CreatorTestWindow {
  /** What the page benchmark times: the Result preview's redraw and its parts. */
  creatorBench: {
    core: () => Promise<BrushCoreModule>;
    mergeDefinition: typeof mergeDefinition;
    drawResultPreview: typeof drawResultPreview;
    resolvePreviewSettings: typeof resolvePreviewSettings;
  };
  creatorTest: {
    edit(id: string): Promise<void>;
    brushes(): UserBrush[];
    /** A stroke with fixed seeds drawn by the page's core, as a PNG. */
    strokePng(
      settings: string,
      points: string,
      width: number,
      height: number,
      seed: number,
      stampDataUrl: string | null,
    ): Promise<number[]>;
  };
}

const testWindow = window as unknown as Window & CreatorTestWindow;
testWindow.creatorBench = {
  core: async () => brushCore(await sharedCore()),
  mergeDefinition,
  drawResultPreview,
  resolvePreviewSettings,
};
let shownBrushes: UserBrush[] = [];

function EditorBrushes() {
  const brushes = useBrushList(false);
  useEffect(() => {
    shownBrushes = brushes;
  }, [brushes]);
  return (
    <ul data-testid="editor-brushes" className="p-2 text-xs">
      {brushes.map((b) => (
        <li key={b.id}>{b.name}</li>
      ))}
    </ul>
  );
}

function Page() {
  const [editing, setEditing] = useState<UserBrush | undefined>(undefined);
  useEffect(() => {
    testWindow.creatorTest = {
      async edit(id) {
        const brush = await (await pageBrushStore()).getUserBrush(id);
        if (!brush) throw new Error(`no brush ${id}`);
        setEditing(brush);
      },
      brushes: () => shownBrushes,
      async strokePng(settings, points, width, height, seed, stampDataUrl) {
        const core = brushCore(await sharedCore());
        const stamp = stampDataUrl ? core.brushLoadImage(stampDataUrl) : null;
        return Array.from(
          core.brushRenderStrokePng(settings, points, width, height, seed, 0, stamp, null),
        );
      },
    };
    document.body.dataset.ready = 'true';
  }, []);
  return (
    <div className="flex h-screen overflow-auto">
      <div className="min-w-0 flex-1">
        <BrushCreator
          {...(editing ? { editBrush: editing } : {})}
          onEditComplete={() => setEditing(undefined)}
        />
      </div>
      <aside className="w-40 shrink-0 border-l border-neutral-200">
        <EditorBrushes />
      </aside>
    </div>
  );
}

async function start() {
  const params = new URLSearchParams(location.search);
  if (params.get('dark') === '1') document.documentElement.classList.add('dark');
  const email = params.get('email');
  if (email) {
    const { error } = await backend().auth.signUp({ email, password: 'secret-password' });
    if (error) throw error;
  }
  const root = document.getElementById('root');
  if (root) createRoot(root).render(<Page />);
}

void start();
