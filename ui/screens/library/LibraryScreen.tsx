import type { Session } from '@supabase/supabase-js';
import { useState } from 'react';
import { isLocalEntry, sketchLibrary, type SketchSummary } from '../../cloud/sketchLibrary';
import { TitleBar } from '../chrome/TitleBar';
import { BetaBadge } from '../common/Badges';
import { Wordmark } from '../common/Brand';
import { Icon } from '../common/Icon';
import type { SketchLaunch } from '../shell/launch';
import { ConfirmDelete } from './ConfirmDelete';
import { JoinLiveDialog } from './JoinLiveDialog';
import { sketchCount } from './layout';
import { DANGER_BUTTON, PRIMARY_BUTTON, SECONDARY_BUTTON, Spinner } from './Modal';
import {
  FIRST_CHOICE,
  NewSketchDialog,
  type NewSketchChoice,
  type NewSketchRequest,
} from './NewSketchDialog';
import { SketchCard } from './SketchCard';
import { StartupProblems } from './StartupStatus';
import { useColumns } from './useColumns';
import { useLibraryData } from './useLibraryData';
import { useLiveLinks } from './useLiveLinks';
import { useStartupChecks } from './useStartupChecks';
import { UserMenu } from './UserMenu';

export interface LibraryProps {
  session: Session;
  onOpenEditor: (launch: SketchLaunch) => void;
  onOpenBrushes: () => void;
  onOpenFonts: () => void;
}

type DialogOrigin = 'header' | 'card' | 'empty';
const OPEN_FAILED = 'Could not open that sketch.';
/** Every control of the header has one height, whatever its border or content. */
const HEADER_CONTROL = 'inline-flex h-8 items-center';

const messageOf = (failure: unknown, fallback: string): string =>
  failure instanceof Error && failure.message ? failure.message : fallback;

/** A button to another screen; on a narrow window only its icon shows. */
function ScreenButton(props: { icon: string; label: string; onClick: () => void }) {
  return (
    <button
      type="button"
      className={`${SECONDARY_BUTTON} ${HEADER_CONTROL}`}
      onClick={props.onClick}
    >
      <span className="inline-flex items-center gap-1">
        <Icon name={props.icon} />
        <span className="hidden sm:inline">{props.label}</span>
        <span className="sr-only sm:hidden">{props.label}</span>
      </span>
    </button>
  );
}

function deleteMessage(sketch: SketchSummary): string {
  return isLocalEntry(sketch)
    ? `“${sketch.title}” will be removed from this computer. This can’t be undone.`
    : `“${sketch.title}” will be permanently deleted. This can’t be undone.`;
}

function launchOf(sketch: SketchSummary, content: string): SketchLaunch {
  const local = isLocalEntry(sketch);
  return {
    width: sketch.width,
    height: sketch.height,
    sketchId: sketch.id,
    title: sketch.title,
    canvasData: content,
    canvasKey: sketch.canvas_ut_key,
    sizeBytes: local ? 0 : sketch.size_bytes,
    storage: local ? 'computer' : 'account',
  };
}

/** The home screen: every sketch of the user, local and cloud, newest first. */
export function LibraryScreen({ session, onOpenEditor, onOpenBrushes, onOpenFonts }: LibraryProps) {
  const data = useLibraryData(session.user.id);
  const { sketches, setSketches, profile, error, setError, reload } = data;
  const columns = useColumns();
  const checks = useStartupChecks();
  const [selectMode, setSelectMode] = useState(false);
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [hidden, setHidden] = useState<ReadonlySet<string>>(new Set());
  const [deleting, setDeleting] = useState(false);
  const [duplicating, setDuplicating] = useState(false);
  const [duplicatingId, setDuplicatingId] = useState<string | null>(null);
  const [confirmOne, setConfirmOne] = useState<SketchSummary | null>(null);
  const [confirmBulk, setConfirmBulk] = useState(false);
  const [joinOpen, setJoinOpen] = useState(false);
  const [joinLink, setJoinLink] = useState('');
  useLiveLinks((link) => {
    setJoinLink(link);
    setJoinOpen(true);
  });
  const [dialog, setDialog] = useState<DialogOrigin | null>(null);
  const [choices, setChoices] = useState<Record<DialogOrigin, NewSketchChoice>>({
    header: FIRST_CHOICE,
    card: FIRST_CHOICE,
    empty: FIRST_CHOICE,
  });

  const visible = (sketches ?? []).filter((sketch) => !hidden.has(sketch.id));
  const busy = deleting || duplicating;

  async function open(sketch: SketchSummary) {
    setError('');
    try {
      const content = await sketchLibrary().loadSketchContent(sketch);
      if (!content) {
        setError(`Could not load “${sketch.title}”. The sketch file was missing.`);
        return;
      }
      onOpenEditor(launchOf(sketch, content));
    } catch (failure) {
      setError(messageOf(failure, OPEN_FAILED));
    }
  }

  function create(request: NewSketchRequest) {
    onOpenEditor({
      width: request.width,
      height: request.height,
      sketchId: null,
      title: 'Untitled sketch',
      canvasData: null,
      canvasKey: null,
      sizeBytes: 0,
      storage: request.storage,
      ...(request.reference ? { reference: request.reference } : {}),
    });
  }

  function rename(sketch: SketchSummary, title: string) {
    setSketches((list) =>
      list ? list.map((entry) => (entry.id === sketch.id ? { ...entry, title } : entry)) : list,
    );
    // A failed rename shows nothing; the next reload shows the stored title.
    void sketchLibrary()
      .renameSketch(sketch.id, title)
      .catch(() => undefined);
  }

  async function duplicateOne(id: string) {
    setDuplicatingId(id);
    try {
      const result = await sketchLibrary().duplicateSketches([id]);
      if (result.duplicated > 0) await reload();
    } catch {
      // The next reload shows the true state.
    } finally {
      setDuplicatingId(null);
    }
  }

  async function deleteOne(sketch: SketchSummary) {
    setDeleting(true);
    try {
      await sketchLibrary().deleteSketches([sketch.id]);
      setHidden((ids) => new Set([...ids, sketch.id]));
      void reload();
    } catch {
      // The next reload shows the true state.
    } finally {
      setDeleting(false);
      setConfirmOne(null);
    }
  }

  function leaveSelectMode() {
    setSelectMode(false);
    setSelected(new Set());
  }

  async function duplicateSelected() {
    setDuplicating(true);
    try {
      const result = await sketchLibrary().duplicateSketches([...selected]);
      if (result.duplicated > 0) {
        leaveSelectMode();
        await reload();
      }
    } catch {
      // The next reload shows the true state.
    } finally {
      setDuplicating(false);
    }
  }

  async function deleteSelected() {
    setDeleting(true);
    try {
      await sketchLibrary().deleteSketches([...selected]);
      setHidden((ids) => new Set([...ids, ...selected]));
    } catch {
      // The next reload shows the true state.
    } finally {
      leaveSelectMode();
      void reload();
      setDeleting(false);
      setConfirmBulk(false);
    }
  }

  function toggle(id: string) {
    setSelected((ids) => {
      const next = new Set(ids);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  }

  return (
    <div className="flex h-full flex-col bg-white" data-testid="library-screen">
      <TitleBar />
      <header className="flex items-center justify-between gap-3 border-b border-neutral-200 px-6 py-3">
        <Wordmark />
        <div className="flex items-center gap-2" data-testid="library-header-controls">
          <ScreenButton icon="fi-rr-paint-brush" label="Vovoz Ede" onClick={onOpenBrushes} />
          <ScreenButton icon="fi-rr-text" label="Zadi Ruz" onClick={onOpenFonts} />
          <button
            type="button"
            aria-label="Join live sketch"
            className={`relative rounded-lg bg-emerald-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-emerald-500 ${HEADER_CONTROL}`}
            onClick={() => setJoinOpen(true)}
          >
            Join live
            <BetaBadge tone="emerald" placement="corner" />
          </button>
          <button
            type="button"
            className={`${PRIMARY_BUTTON} ${HEADER_CONTROL}`}
            onClick={() => setDialog('header')}
          >
            <span className="inline-flex items-center gap-1">
              <Icon name="fi-rr-plus" />
              New sketch
            </span>
          </button>
          {profile ? (
            <UserMenu
              session={session}
              profile={profile}
              totals={data.totals}
              onProfileChanged={() => void reload()}
              checks={checks}
            />
          ) : (
            <span className="block h-8 w-8 animate-pulse rounded-full bg-neutral-200" />
          )}
        </div>
      </header>
      <main className="flex-1 overflow-auto px-6 py-6">
        {error && (
          <p className="mb-4 text-sm text-red-600" role="alert" data-testid="library-error">
            {error}
          </p>
        )}
        {sketches === null ? (
          <p className="text-sm text-neutral-500">Loading your sketches…</p>
        ) : visible.length === 0 ? (
          <div className="mx-auto flex max-w-md flex-col items-center gap-2 rounded-2xl border-2 border-dashed border-neutral-300 p-10 text-center">
            <Icon name="fi-rr-pencil" className="text-3xl text-neutral-400" />
            <h2 className="text-lg font-semibold">No sketches yet</h2>
            <p className="text-sm text-neutral-600">Create your first sketch to get started.</p>
            <button type="button" className={PRIMARY_BUTTON} onClick={() => setDialog('empty')}>
              Start sketching
            </button>
          </div>
        ) : (
          <>
            <div className="mb-4 flex items-center justify-between">
              <h1 className="text-xl font-semibold">My sketches</h1>
              {selectMode ? (
                <div className="flex items-center gap-3 text-sm">
                  {/* In the heading's row, so the first pick moves nothing on the page. */}
                  <div
                    className={`flex gap-2 ${selected.size > 0 ? '' : 'invisible'}`}
                    data-testid="selection-actions"
                  >
                    <button
                      type="button"
                      className={SECONDARY_BUTTON}
                      disabled={busy}
                      onClick={() => void duplicateSelected()}
                    >
                      <span className="inline-flex items-center gap-2">
                        {duplicating && <Spinner />}
                        Duplicate
                      </span>
                    </button>
                    <button
                      type="button"
                      className={DANGER_BUTTON}
                      disabled={busy}
                      onClick={() => setConfirmBulk(true)}
                    >
                      <span className="inline-flex items-center gap-2">
                        {deleting && <Spinner />}
                        Delete
                      </span>
                    </button>
                  </div>
                  <span>{selected.size} selected</span>
                  <button
                    type="button"
                    className={SECONDARY_BUTTON}
                    disabled={busy}
                    onClick={leaveSelectMode}
                  >
                    Cancel
                  </button>
                </div>
              ) : (
                <div className="flex items-center gap-3 text-sm">
                  <span className="text-neutral-500" data-testid="sketch-count">
                    {sketchCount(visible.length)}
                  </span>
                  <button
                    type="button"
                    className={SECONDARY_BUTTON}
                    onClick={() => setSelectMode(true)}
                  >
                    Select
                  </button>
                </div>
              )}
            </div>
            <div
              className="grid gap-4"
              data-testid="sketch-grid"
              data-columns={columns}
              // Equal rows: the "New sketch" card alone on the last row keeps the cards' size.
              style={{
                gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`,
                gridAutoRows: '1fr',
              }}
            >
              {visible.map((sketch) => (
                <SketchCard
                  key={sketch.id}
                  sketch={sketch}
                  selectMode={selectMode}
                  selected={selected.has(sketch.id)}
                  duplicating={duplicatingId === sketch.id}
                  onClick={() => (selectMode ? toggle(sketch.id) : void open(sketch))}
                  onRename={(title) => rename(sketch, title)}
                  onDuplicate={() => void duplicateOne(sketch.id)}
                  onDelete={() => setConfirmOne(sketch)}
                />
              ))}
              {!selectMode && (
                <button
                  type="button"
                  data-testid="new-sketch-card"
                  className="flex min-h-40 flex-col items-center justify-center gap-2 rounded-xl border-2 border-dashed border-neutral-300 text-sm text-neutral-600 hover:border-neutral-500"
                  onClick={() => setDialog('card')}
                >
                  <Icon name="fi-rr-plus" />
                  New sketch
                </button>
              )}
            </div>
          </>
        )}
        <StartupProblems checks={checks} />
      </main>
      {dialog && (
        <NewSketchDialog
          choice={choices[dialog]}
          onChoice={(choice) => setChoices((all) => ({ ...all, [dialog]: choice }))}
          onClose={() => setDialog(null)}
          onCreate={create}
        />
      )}
      {joinOpen && (
        <JoinLiveDialog
          key={joinLink}
          initialText={joinLink}
          onClose={() => {
            setJoinOpen(false);
            setJoinLink('');
          }}
          onJoined={onOpenEditor}
        />
      )}
      {confirmOne && (
        <ConfirmDelete
          title="Delete sketch?"
          message={deleteMessage(confirmOne)}
          busy={deleting}
          onCancel={() => setConfirmOne(null)}
          onConfirm={() => void deleteOne(confirmOne)}
        />
      )}
      {confirmBulk && (
        <ConfirmDelete
          title={`Delete ${selected.size} sketch${selected.size === 1 ? '' : 'es'}?`}
          message="This can't be undone."
          busy={deleting}
          onCancel={() => setConfirmBulk(false)}
          onConfirm={() => void deleteSelected()}
        />
      )}
    </div>
  );
}
