// The editor's tool state: the chosen tool and its values, colours, brush, modes, and the rules
// for switching between them. Every value is pushed into the engine whenever it changes.
import { useCallback, useEffect, useMemo, useReducer, useRef } from 'react';
import type { LayerInfo, ShapeType, SketchEngine, Tool } from '../../../engine';
import { decodeImageInBrowser, MAX_IMAGE_PIXELS } from '../../../engine/imageDecoder';
import { pushBrush, type StampCheck, type ToolBrush } from './brushPush';
import { isFullHex } from './colour';
import {
  pushColour,
  pushCornerRadius,
  pushLiquifySettings,
  pushPathMode,
  pushSelectionMode,
  pushShapeType,
  pushTool,
  pushValues,
} from './enginePush';
import { toolEngine } from './engineAdapter';
import { initialToolState, toolReducer, type Point, type ToolStateValue } from './toolReducer';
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

/** Follows a mode's transitions on one engine, calling on / off when it changes. */
function useModeTransitions(
  engine: SketchEngine | null,
  on: boolean,
  turnedOn: (engine: SketchEngine) => void,
  turnedOff: (engine: SketchEngine) => void,
): void {
  const last = useRef<{ engine: SketchEngine | null; on: boolean }>({ engine: null, on: false });
  useEffect(() => {
    const previous = last.current;
    last.current = { engine, on };
    if (!engine || engine.destroyed) return;
    const wasOn = previous.engine === engine && previous.on;
    if (on && !wasOn) turnedOn(engine);
    if (!on && wasOn) turnedOff(engine);
  }, [engine, on, turnedOn, turnedOff]);
}

export function useToolState(
  engine: SketchEngine | null,
  view: ToolViewSnapshot,
  options: ToolStateOptions,
): ToolState {
  const { brushes, canvasWidth, canvasHeight } = options;
  const checkStamp = options.checkStamp ?? browserStampCheck;
  const [state, dispatch] = useReducer(
    toolReducer,
    { canvasWidth, canvasHeight },
    ({ canvasWidth: width, canvasHeight: height }) => initialToolState(width, height),
  );
  const toolsLocked = layerLocksTools(view.activeLayer);

  // A text, shape or reference layer became active under another tool: fall back to select.
  if (toolsLocked && state.tool !== 'select') dispatch({ type: 'chooseTool', tool: 'select' });
  // The selected brush left the list (or none was chosen yet): take the first one.
  const reconciledBrush = reconcileBrush(brushes, state.selectedBrushId);
  if (reconciledBrush !== state.selectedBrushId) {
    dispatch({ type: 'selectBrush', id: reconciledBrush });
  }
  const selectedBrush = useMemo(
    () => brushes.find((brush) => brush.id === state.selectedBrushId) ?? null,
    [brushes, state.selectedBrushId],
  );

  // ---- Values into the engine ----
  useEffect(() => {
    if (engine && !engine.destroyed) pushTool(engine, state.tool);
  }, [engine, state.tool]);
  useEffect(() => {
    if (engine && !engine.destroyed) pushColour(engine, state.mainColour);
  }, [engine, state.mainColour]);
  useEffect(() => {
    if (engine && !engine.destroyed) pushValues(engine, state.values);
  }, [engine, state.values]);
  useEffect(() => {
    if (!engine || engine.destroyed) return;
    engine.setMirror(state.mirrorMode ?? 'none', state.mirrorOrigin.x, state.mirrorOrigin.y);
  }, [engine, state.mirrorMode, state.mirrorOrigin]);
  useEffect(() => {
    if (!engine || engine.destroyed) return undefined;
    return pushBrush(engine, selectedBrush, checkStamp);
  }, [engine, selectedBrush, checkStamp]);
  useEffect(() => {
    if (engine && !engine.destroyed) pushSelectionMode(engine, state.selectionMode);
  }, [engine, state.selectionMode]);
  useEffect(() => {
    if (engine && !engine.destroyed) pushShapeType(engine, state.shapeType);
  }, [engine, state.shapeType]);
  useEffect(() => {
    if (engine && !engine.destroyed) pushCornerRadius(engine, state.cornerRadius);
  }, [engine, state.cornerRadius]);

  // Path first: entering liquify finishes the path (the engine does so when path mode goes off)
  // before the liquify baseline is taken.
  useEffect(() => {
    if (engine && !engine.destroyed) pushPathMode(engine, state.pathMode);
  }, [engine, state.pathMode]);
  // Settings first, so a stroke right after liquify starts uses them.
  useEffect(() => {
    if (engine && !engine.destroyed) pushLiquifySettings(engine, state.liquify);
  }, [engine, state.liquify]);
  useModeTransitions(engine, state.liquifyOn, startLiquify, endLiquify);

  // ---- Actions ----
  const stateRef = useRef(state);
  const lockedRef = useRef(toolsLocked);
  useEffect(() => {
    stateRef.current = state;
    lockedRef.current = toolsLocked;
  });

  const chooseTool = useCallback(
    (tool: Tool): boolean => {
      if (tool !== 'select' && lockedRef.current) return false;
      if (engine && !engine.destroyed && tool !== 'select') {
        const operations = toolEngine(engine);
        operations.activateDrawingSelection();
        operations.commitVectorSelections();
      }
      dispatch({ type: 'chooseTool', tool });
      return true;
    },
    [engine],
  );

  const actions = useMemo(
    () => ({
      chooseTool,
      chooseLastDrawingTool: () => chooseTool(stateRef.current.lastDrawingTool),
      swapColours: () => dispatch({ type: 'swapColours' }),
      setMainColour: (hex: string) => {
        if (isFullHex(hex)) dispatch({ type: 'setMainColour', colour: hex.toLowerCase() });
      },
      setValue: (key: keyof ToolValues, value: number) =>
        dispatch({ type: 'setValue', key, value }),
      chooseBrush: (id: string) => {
        if (!chooseTool('brush')) return false;
        dispatch({ type: 'selectBrush', id });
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
    }),
    [chooseTool],
  );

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

const startLiquify = (engine: SketchEngine): void => toolEngine(engine).startLiquify();
const endLiquify = (engine: SketchEngine): void => toolEngine(engine).endLiquify();
