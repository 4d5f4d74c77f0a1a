// The editor's tool state: the chosen tool and its values, colours, brush, modes, and the rules
// for switching between them. The engine holds it (see ToolStore); the page reads it back.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { LayerInfo, ShapeType, SketchEngine, Tool } from '../../../engine';
import { decodeImageInBrowser, MAX_IMAGE_PIXELS } from '../../../engine/imageDecoder';
import { pushBrush, type StampCheck, type ToolBrush } from './brushPush';
import { isFullHex } from './colour';
import { toolEngine } from './engineAdapter';
import { initialToolState, type Point, type ToolAction, type ToolStateValue } from './toolReducer';
import { ToolStore } from './toolStore';
import {
  layerLocksTools,
  sizeMaximum,
  type LiquifySettings,
  type MirrorMode,
  type SelectionMode,
  type ToolValues,
} from './toolTable';

/** What the tool state reads of the engine's snapshot. */
export interface ToolViewSnapshot {
  activeLayer: LayerInfo | null;
  marquee: object | null;
  selectedTextLayerId: string | null;
  selectedShapeLayerId: string | null;
}

export interface ToolStateOptions {
  /** The brushes the brush panel lists. */
  brushes: readonly ToolBrush[];
  canvasWidth: number;
  canvasHeight: number;
  /** Decodes a stamp picture before the engine takes it; the browser's decoder by default. */
  checkStamp?: StampCheck;
}

export interface ToolState extends ToolStateValue {
  size: number;
  opacity: number;
  hardness: number;
  sizeMax: number;
  /** The liquify brush diameter, for the outline cursor. */
  liquifySize: number;
  selectedBrush: ToolBrush | null;
  /** The active layer is a text, shape or reference layer: only `select` can be chosen. */
  toolsLocked: boolean;
  isToolDisabled(tool: Tool): boolean;
  /** False when the tool cannot be chosen now. */
  chooseTool(tool: Tool): boolean;
  chooseLastDrawingTool(): boolean;
  swapColours(): void;
  setMainColour(hex: string): void;
  setValue(key: keyof ToolValues, value: number): void;
  /** Selects a brush and the brush tool. */
  chooseBrush(id: string): boolean;
  /** Sets the shape type and chooses the shape tool. */
  chooseShapeType(type: ShapeType): boolean;
  /** Remembers the corner radius for the shapes made next. */
  setCornerRadius(radius: number): void;
  setSelectionMode(mode: SelectionMode): void;
  /** Turns the mode on, or mirroring off when the mode is already on. */
  chooseMirror(mode: MirrorMode): void;
  setMirrorOrigin(origin: Point): void;
  setLiquifyOn(on: boolean): void;
  setLiquifySettings(settings: Partial<LiquifySettings>): void;
  setPathMode(on: boolean): void;
}

const browserStampCheck: StampCheck = async (dataUrl) => {
  await decodeImageInBrowser(dataUrl, MAX_IMAGE_PIXELS);
};

/** The selected brush after the list changed: the same one, else the first, else none. */
export function reconcileBrush(
  brushes: readonly { id: string }[],
  selectedId: string | null,
): string | null {
  if (selectedId !== null && brushes.some((brush) => brush.id === selectedId)) return selectedId;
  return brushes[0]?.id ?? null;
}

export function useToolState(
  engine: SketchEngine | null,
  view: ToolViewSnapshot,
  options: ToolStateOptions,
): ToolState {
  const { brushes, canvasWidth, canvasHeight } = options;
  const checkStamp = options.checkStamp ?? browserStampCheck;
  const [store] = useState(() => new ToolStore(initialToolState(canvasWidth, canvasHeight)));
  useEffect(
    () => (engine && !engine.destroyed ? store.attach(engine) : undefined),
    [engine, store],
  );
  const state = useSyncExternalStore(store.subscribe, store.snapshot);
  const toolsLocked = layerLocksTools(view.activeLayer);

  // A text, shape or reference layer became active under another tool: fall back to select.
  useEffect(() => {
    if (toolsLocked && state.tool !== 'select')
      store.dispatch({ type: 'chooseTool', tool: 'select' });
  }, [toolsLocked, state.tool, store]);

  const selectBrush = useBrushSelection(engine, store, checkStamp);
  // The selected brush left the list (or none was chosen yet): take the first one, or none.
  useEffect(() => {
    const id = reconcileBrush(brushes, store.snapshot().selectedBrushId);
    selectBrush(brushes.find((brush) => brush.id === id) ?? null);
  }, [brushes, selectBrush, store]);
  const selectedBrush = useMemo(
    () => brushes.find((brush) => brush.id === state.selectedBrushId) ?? null,
    [brushes, state.selectedBrushId],
  );

  // ---- Actions ----
  const lockedRef = useRef(toolsLocked);
  const brushesRef = useRef(brushes);
  useEffect(() => {
    lockedRef.current = toolsLocked;
    brushesRef.current = brushes;
  });

  const chooseTool = useCallback(
    (tool: Tool): boolean => {
      if (tool !== 'select' && lockedRef.current) return false;
      if (engine && !engine.destroyed && tool !== 'select') {
        const operations = toolEngine(engine);
        operations.activateDrawingSelection();
        operations.commitVectorSelections();
      }
      store.dispatch({ type: 'chooseTool', tool });
      return true;
    },
    [engine, store],
  );

  const actions = useMemo(() => {
    const dispatch = (action: ToolAction): void => store.dispatch(action);
    return {
      chooseTool,
      chooseLastDrawingTool: () => chooseTool(store.snapshot().lastDrawingTool),
      swapColours: () => dispatch({ type: 'swapColours' }),
      setMainColour: (hex: string) => {
        if (isFullHex(hex)) dispatch({ type: 'setMainColour', colour: hex.toLowerCase() });
      },
      setValue: (key: keyof ToolValues, value: number) =>
        dispatch({ type: 'setValue', key, value }),
      chooseBrush: (id: string) => {
        if (!chooseTool('brush')) return false;
        selectBrush(brushesRef.current.find((brush) => brush.id === id) ?? null);
        return true;
      },
      chooseShapeType: (shapeType: ShapeType) => {
        if (!chooseTool('shape')) return false;
        dispatch({ type: 'setShapeType', shapeType });
        return true;
      },
      setCornerRadius: (radius: number) => dispatch({ type: 'setCornerRadius', radius }),
      setSelectionMode: (mode: SelectionMode) => dispatch({ type: 'setSelectionMode', mode }),
      chooseMirror: (mode: MirrorMode) => dispatch({ type: 'chooseMirror', mode }),
      setMirrorOrigin: (origin: Point) => dispatch({ type: 'setMirrorOrigin', origin }),
      setLiquifyOn: (on: boolean) => dispatch({ type: 'setLiquifyOn', on }),
      setLiquifySettings: (settings: Partial<LiquifySettings>) =>
        dispatch({ type: 'setLiquify', settings }),
      setPathMode: (on: boolean) => dispatch({ type: 'setPathMode', on }),
    };
  }, [chooseTool, selectBrush, store]);

  return {
    ...state,
    ...actions,
    size: state.values.size,
    opacity: state.values.opacity,
    hardness: state.values.hardness,
    sizeMax: sizeMaximum(state.tool),
    liquifySize: state.liquify.size,
    selectedBrush,
    toolsLocked,
    isToolDisabled: (tool: Tool) => toolsLocked && tool !== 'select',
  };
}

/**
 * Sets a brush on the engine (its picture once checked), or, before an engine exists, in the
 * state. Setting the brush already set does nothing; a newer one drops an older one's check.
 */
function useBrushSelection(
  engine: SketchEngine | null,
  store: ToolStore,
  checkStamp: StampCheck,
): (brush: ToolBrush | null) => void {
  const last = useRef<{ engine: SketchEngine; brush: ToolBrush | null; cancel: () => void }>(null);
  useEffect(() => () => last.current?.cancel(), []);
  return useCallback(
    (brush: ToolBrush | null) => {
      if (!engine || engine.destroyed) {
        store.dispatch({ type: 'selectBrush', id: brush?.id ?? null });
        return;
      }
      const previous = last.current;
      if (previous && previous.engine === engine && previous.brush === brush) return;
      previous?.cancel();
      last.current = { engine, brush, cancel: pushBrush(engine, brush, checkStamp) };
    },
    [engine, store, checkStamp],
  );
}
