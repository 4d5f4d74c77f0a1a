// The tool state of the editor as one value, changed only by the actions below, so the rules
// (per-tool memory, clamping, last drawing tool, toggles) hold whatever calls them.
import type { ShapeType, Tool } from '../../../engine';
import {
  isDrawingTool,
  LIQUIFY_DEFAULTS,
  LIQUIFY_SLIDERS,
  sizeMaximum,
  TOOL_DEFAULTS,
  TOOLS,
  type DrawingTool,
  type LiquifySettings,
  type MirrorMode,
  type SelectionMode,
  type ToolValues,
} from './toolTable';

export interface Point {
  x: number;
  y: number;
}

export interface ToolStateValue {
  tool: Tool;
  mainColour: string;
  secondaryColour: string;
  /** The current tool's values. */
  values: ToolValues;
  /** Values of the tools not in use, as they were left. */
  memory: Readonly<Record<Tool, ToolValues>>;
  lastDrawingTool: DrawingTool;
  selectedBrushId: string | null;
  shapeType: ShapeType;
  /** The corner radius the user set last on a shape; new shapes get it. */
  cornerRadius: number;
  selectionMode: SelectionMode;
  mirrorMode: MirrorMode | null;
  mirrorOrigin: Point;
  liquifyOn: boolean;
  liquify: LiquifySettings;
  pathMode: boolean;
}

export type ToolAction =
  | { type: 'chooseTool'; tool: Tool }
  | { type: 'setValue'; key: keyof ToolValues; value: number }
  | { type: 'setMainColour'; colour: string }
  | { type: 'swapColours' }
  | { type: 'selectBrush'; id: string | null }
  | { type: 'setShapeType'; shapeType: ShapeType }
  | { type: 'setCornerRadius'; radius: number }
  | { type: 'setSelectionMode'; mode: SelectionMode }
  | { type: 'chooseMirror'; mode: MirrorMode }
  | { type: 'setMirrorOrigin'; origin: Point }
  | { type: 'setLiquifyOn'; on: boolean }
  | { type: 'setLiquify'; settings: Partial<LiquifySettings> }
  | { type: 'setPathMode'; on: boolean };

export function initialToolState(canvasWidth: number, canvasHeight: number): ToolStateValue {
  const memory = Object.fromEntries(TOOLS.map((tool) => [tool, TOOL_DEFAULTS[tool]])) as Record<
    Tool,
    ToolValues
  >;
  return {
    tool: 'pen',
    mainColour: '#000000',
    secondaryColour: '#ffffff',
    values: TOOL_DEFAULTS.pen,
    memory,
    lastDrawingTool: 'pen',
    selectedBrushId: null,
    shapeType: 'rect',
    cornerRadius: 0,
    selectionMode: 'rect',
    mirrorMode: null,
    mirrorOrigin: { x: canvasWidth / 2, y: canvasHeight / 2 },
    liquifyOn: false,
    liquify: LIQUIFY_DEFAULTS,
    pathMode: false,
  };
}

const clamp = (value: number, min: number, max: number): number =>
  Number.isFinite(value) ? Math.min(max, Math.max(min, Math.round(value))) : min;

/** A slider value kept within the tool's range. */
export function clampToolValue(tool: Tool, key: keyof ToolValues, value: number): number {
  return clamp(value, 1, key === 'size' ? sizeMaximum(tool) : 100);
}

/** Leaving a tool stores its values; entering one restores its own, the size within its range. */
export function switchTool(state: ToolStateValue, tool: Tool): ToolStateValue {
  const memory = { ...state.memory, [state.tool]: state.values };
  const remembered = memory[tool];
  const values = { ...remembered, size: clampToolValue(tool, 'size', remembered.size) };
  return {
    ...state,
    tool,
    memory,
    values,
    lastDrawingTool: isDrawingTool(tool) ? tool : state.lastDrawingTool,
    // Choosing a tool ends both modes that override it.
    liquifyOn: false,
    pathMode: false,
  };
}

function clampLiquify(settings: Partial<LiquifySettings>): Partial<LiquifySettings> {
  const next: Partial<LiquifySettings> = { ...settings };
  for (const slider of LIQUIFY_SLIDERS) {
    const value = settings[slider.key];
    if (value !== undefined) next[slider.key] = clamp(value, slider.min, slider.max);
  }
  return next;
}

export function toolReducer(state: ToolStateValue, action: ToolAction): ToolStateValue {
  switch (action.type) {
    case 'chooseTool':
      return switchTool(state, action.tool);
    case 'setValue':
      return {
        ...state,
        values: {
          ...state.values,
          [action.key]: clampToolValue(state.tool, action.key, action.value),
        },
      };
    case 'setMainColour':
      return { ...state, mainColour: action.colour };
    case 'swapColours':
      return { ...state, mainColour: state.secondaryColour, secondaryColour: state.mainColour };
    case 'selectBrush':
      return { ...state, selectedBrushId: action.id };
    case 'setShapeType':
      return { ...state, shapeType: action.shapeType };
    case 'setCornerRadius':
      return {
        ...state,
        cornerRadius: Number.isFinite(action.radius) ? Math.max(0, action.radius) : 0,
      };
    case 'setSelectionMode':
      return { ...state, selectionMode: action.mode };
    case 'chooseMirror':
      return { ...state, mirrorMode: state.mirrorMode === action.mode ? null : action.mode };
    case 'setMirrorOrigin':
      return { ...state, mirrorOrigin: action.origin };
    case 'setLiquifyOn':
      // Liquify and path mode both take over the pointer; only one can be on.
      return {
        ...state,
        liquifyOn: action.on,
        pathMode: action.on ? false : state.pathMode,
      };
    case 'setLiquify':
      return { ...state, liquify: { ...state.liquify, ...clampLiquify(action.settings) } };
    case 'setPathMode':
      return {
        ...state,
        pathMode: action.on,
        liquifyOn: action.on ? false : state.liquifyOn,
      };
  }
}
