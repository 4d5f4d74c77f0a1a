// The creator's state: the open section, the texts, the definition (normalised after every
// change), the preview-only tool values, the stamp and grain pictures, and saving.
import { useCallback, useEffect, useRef, useState } from 'react';
import { pageBrushStore, type UserBrush } from '../../cloud/brushes';
import { announceUserBrushesUpdated } from '../../cloud/windowEvents';
import {
  loadImage,
  normalizeBrushDefinition,
  removeGrainPhoto,
  removeStampImage,
  setGrainAutoRepeat,
  stampImageInUse,
} from '../../engine/brush';
import type { BrushCoreModule, BrushDefinition } from '../../engine/brushTypes';
import {
  grainImageFor,
  pngDataUrl,
  readGrainFile,
  readStampFile,
  tileKey,
  type GrainPicture,
  type StampPicture,
} from './creatorImages';
import { renderResultPreview } from './resultPreview';
import type { SectionId } from './sections';

export interface ToolValues {
  size: number;
  hardness: number;
  opacity: number;
  color: string;
}

export const DEFAULT_TOOL: ToolValues = { size: 16, hardness: 100, opacity: 100, color: '#111111' };

export interface Messages {
  error: string | null;
  success: string | null;
}

const NO_MESSAGES: Messages = { error: null, success: null };

const messageOf = (error: unknown, fallback: string): string =>
  error instanceof Error && error.message ? error.message : fallback;

/** Merges a change into the definition and normalises it (the whole record, as stored). */
export function mergeDefinition(
  core: BrushCoreModule,
  definition: BrushDefinition,
  patch: Readonly<Record<string, unknown>>,
): BrushDefinition {
  return normalizeBrushDefinition(core, { ...definition, ...patch });
}

interface StartState {
  definition: BrushDefinition;
  stamp: StampPicture | null;
  importError: string | null;
}

/** A new brush, or the brush being edited with its stored stamp decoded. */
function startState(core: BrushCoreModule, editBrush: UserBrush | undefined): StartState {
  const definition = normalizeBrushDefinition(core, editBrush?.settings ?? {});
  if (!editBrush) return { definition, stamp: null, importError: null };
  const stored = editBrush.imageTextureDataUrl;
  if (!stored)
    return { definition: removeStampImage(core, definition), stamp: null, importError: null };
  try {
    const decoded = loadImage(core, stored);
    return {
      definition,
      stamp: { source: stored, name: 'Saved stamp image', image: stored, decoded },
      importError: null,
    };
  } catch {
    return { definition, stamp: null, importError: 'Could not load the saved stamp image.' };
  }
}

export function useCreator(
  core: BrushCoreModule,
  editBrush: UserBrush | undefined,
  onEditComplete?: () => void,
) {
  const [start] = useState(() => startState(core, editBrush));
  const [section, setSection] = useState<SectionId>('stroke-path');
  const [editingId, setEditingId] = useState<string | null>(editBrush?.id ?? null);
  const [name, setName] = useState(editBrush?.name ?? '');
  const [description, setDescription] = useState(editBrush?.description ?? '');
  const [definition, setDefinition] = useState<BrushDefinition>(start.definition);
  const [tool, setTool] = useState<ToolValues>(() => ({
    ...DEFAULT_TOOL,
    hardness: editBrush ? start.definition.hardness : DEFAULT_TOOL.hardness,
  }));
  const [stamp, setStamp] = useState<StampPicture | null>(start.stamp);
  const [grain, setGrain] = useState<GrainPicture | null>(null);
  const [importError, setImportError] = useState<string | null>(start.importError);
  const [stampLoading, setStampLoading] = useState(false);
  const [messages, setMessages] = useState<Messages>(NO_MESSAGES);
  const [saving, setSaving] = useState(false);
  const [tileEditorOpen, setTileEditorOpen] = useState(false);
  const [clearSignal, setClearSignal] = useState(0);
  // The definition as last set, for handlers that run before the next render.
  const latest = useRef(start.definition);

  const change = useCallback(
    (patch: Readonly<Record<string, unknown>>) => {
      const before = latest.current;
      const next = mergeDefinition(core, before, patch);
      latest.current = next;
      setDefinition(next);
      if (next.rotateStamp90 !== before.rotateStamp90) {
        setStamp((current) => {
          if (!current) return current;
          try {
            const image = stampImageInUse(core, current.source, next);
            return { ...current, image, decoded: loadImage(core, image) };
          } catch {
            setImportError('Failed to rotate stamp image.');
            return current;
          }
        });
      }
    },
    [core],
  );

  // The grain image follows the tile settings; it is made after the next paint so that
  // "Updating texture…" shows while it is made.
  const grainPhoto = grain?.photo ?? null;
  const tiles = tileKey(definition);
  const updatingTexture = grain !== null && grain.tiles !== tiles;
  useEffect(() => {
    if (!grainPhoto) return undefined;
    const frame = requestAnimationFrame(() => {
      const wanted = latest.current;
      const key = tileKey(wanted);
      try {
        const made = grainImageFor(core, grainPhoto, wanted);
        setGrain((current) =>
          current && current.photo === grainPhoto ? { ...current, ...made, tiles: key } : current,
        );
      } catch (error) {
        setImportError(messageOf(error, 'Failed to process grain photo.'));
        setGrain((current) => (current ? { ...current, tiles: key } : current));
      }
    });
    return () => cancelAnimationFrame(frame);
  }, [core, grainPhoto, tiles]);

  const importStamp = useCallback(
    async (file: File) => {
      setStampLoading(true);
      setImportError(null);
      try {
        const { imported, stamp: picture } = await readStampFile(core, latest.current, file);
        latest.current = imported.definition;
        setDefinition(imported.definition);
        setStamp(picture);
      } catch (error) {
        setImportError(messageOf(error, 'Failed to load stamp image.'));
      }
      setStampLoading(false);
    },
    [core],
  );

  const removeStamp = useCallback(() => {
    setStamp(null);
    setImportError(null);
    const next = removeStampImage(core, latest.current);
    latest.current = next;
    setDefinition(next);
  }, [core]);

  const importGrain = useCallback(
    async (file: File) => {
      try {
        const { imported, grain: picture } = await readGrainFile(core, latest.current, file);
        setTileEditorOpen(false);
        latest.current = imported.definition;
        setDefinition(imported.definition);
        setGrain(picture);
      } catch (error) {
        setImportError(messageOf(error, 'Failed to load grain photo.'));
      }
    },
    [core],
  );

  const removeGrain = useCallback(() => {
    setGrain(null);
    setTileEditorOpen(false);
    const next = removeGrainPhoto(core, latest.current);
    latest.current = next;
    setDefinition(next);
  }, [core]);

  const chooseSmooth = useCallback(() => {
    setGrain(null);
    setTileEditorOpen(false);
    const next = mergeDefinition(core, removeGrainPhoto(core, latest.current), {
      texture: 'smooth',
    });
    latest.current = next;
    setDefinition(next);
  }, [core]);

  const openAutoRepeat = useCallback(() => {
    const next = setGrainAutoRepeat(core, latest.current, true);
    latest.current = next;
    setDefinition(next);
    setSection('grain');
    setTileEditorOpen(true);
  }, [core]);

  const reset = useCallback(() => {
    const blank = normalizeBrushDefinition(core, {});
    latest.current = blank;
    setDefinition(blank);
    setEditingId(null);
    setName('');
    setDescription('');
    setTool(DEFAULT_TOOL);
    setStamp(null);
    setGrain(null);
    setImportError(null);
    setTileEditorOpen(false);
    setSection('stroke-path');
    setClearSignal((n) => n + 1);
  }, [core]);

  const save = useCallback(async () => {
    setMessages(NO_MESSAGES);
    const trimmed = name.trim();
    if (!trimmed) {
      setMessages({ error: 'Give your brush a name before saving.', success: null });
      setSection('about');
      return;
    }
    const current = latest.current;
    if (current.tipShape === 'image' && !stamp) {
      setMessages({ error: 'Upload a stamp image for your shape.', success: null });
      setSection('shape');
      return;
    }
    setSaving(true);
    const preview = renderResultPreview(core, {
      definition: current,
      stamp: stamp?.decoded ?? null,
      grain: grain?.decoded ?? null,
    });
    const wasEditing = editingId !== null;
    const answer = await (
      await pageBrushStore()
    ).saveUserBrush({
      id: editingId,
      name: trimmed,
      description: description.trim(),
      settings: current,
      previewDataUrl: pngDataUrl(core, preview),
      imageTextureDataUrl: current.tipShape === 'image' ? (stamp?.image ?? null) : null,
    });
    setSaving(false);
    if ('error' in answer) {
      setMessages({ error: answer.error, success: null });
      return;
    }
    announceUserBrushesUpdated();
    reset();
    const quoted = `"${trimmed}"`;
    setMessages({
      error: null,
      success: wasEditing
        ? `${quoted} updated in Your brushes.`
        : `${quoted} saved to Your brushes. Use it in the sketch editor.`,
    });
    if (wasEditing) onEditComplete?.();
  }, [core, name, description, stamp, grain, editingId, reset, onEditComplete]);

  const cancelEdit = useCallback(() => {
    reset();
    setMessages(NO_MESSAGES);
    onEditComplete?.();
  }, [reset, onEditComplete]);

  const chooseSection = useCallback((next: SectionId) => {
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
    setSection(next);
  }, []);

  return {
    section,
    chooseSection,
    editing: editingId !== null,
    name,
    setName,
    description,
    setDescription,
    definition,
    change,
    tool,
    setTool,
    stamp,
    stampLoading,
    grain,
    importError,
    importStamp,
    removeStamp,
    importGrain,
    removeGrain,
    chooseSmooth,
    openAutoRepeat,
    tileEditorOpen,
    closeTileEditor: () => setTileEditorOpen(false),
    updatingTexture,
    messages,
    saving,
    save,
    cancelEdit,
    clearSignal,
  };
}

export type Creator = ReturnType<typeof useCreator>;
