// The tool state the engine holds, read from it and written to it in the page's terms.
import type { LiquifySettings, SketchEngine } from '../../../engine';
import { hexToRgb, rgbToHex } from './colour';
import type { ToolStateValue } from './toolReducer';
import type { MirrorMode } from './toolTable';

/** The part of the tool state the engine owns. */
export type EngineToolValues = Pick<
  ToolStateValue,
  | 'tool'
  | 'mainColour'
  | 'values'
  | 'selectedBrushId'
  | 'shapeType'
  | 'cornerRadius'
  | 'selectionMode'
  | 'mirrorMode'
  | 'mirrorOrigin'
  | 'liquifyOn'
  | 'liquify'
  | 'pathMode'
>;

/** Opacity is a percent in the toolbar and a fraction in the engine. */
export function readEngineTool(engine: SketchEngine): EngineToolValues {
  const mirror = engine.mirror;
  return {
    tool: engine.tool,
    mainColour: rgbToHex(engine.colorRgb),
    values: {
      size: engine.brushSize,
      opacity: Math.round(engine.opacity * 100),
      hardness: engine.hardness,
    },
    selectedBrushId: engine.brushId,
    shapeType: engine.shapeType,
    cornerRadius: engine.shapeCornerRadius,
    selectionMode: engine.selectionMode,
    mirrorMode: mirror.mode === 'none' ? null : (mirror.mode as MirrorMode),
    mirrorOrigin: { x: mirror.x, y: mirror.y },
    liquifyOn: engine.liquifyMode,
    liquify: engine.liquifySettings,
    pathMode: engine.penPathMode,
  };
}

const sameLiquify = (a: LiquifySettings, b: LiquifySettings): boolean =>
  a.mode === b.mode &&
  a.size === b.size &&
  a.pressure === b.pressure &&
  a.distortion === b.distortion &&
  a.momentum === b.momentum;

/**
 * Sets on the engine what differs between two states, in the order the modes need: path mode
 * before liquify (turning path mode off finishes the path before the liquify baseline is taken),
 * the liquify settings before liquify mode (a stroke right after it uses them). The brush is set
 * apart, since its picture is checked first.
 */
export function writeEngineTool(
  engine: SketchEngine,
  from: EngineToolValues,
  to: EngineToolValues,
): void {
  if (to.tool !== from.tool) engine.tool = to.tool;
  if (to.mainColour !== from.mainColour) engine.colorRgb = hexToRgb(to.mainColour);
  if (to.values.size !== from.values.size) engine.brushSize = to.values.size;
  if (to.values.opacity !== from.values.opacity) engine.opacity = to.values.opacity / 100;
  if (to.values.hardness !== from.values.hardness) engine.hardness = to.values.hardness;
  if (
    to.mirrorMode !== from.mirrorMode ||
    to.mirrorOrigin.x !== from.mirrorOrigin.x ||
    to.mirrorOrigin.y !== from.mirrorOrigin.y
  ) {
    engine.setMirror(to.mirrorMode ?? 'none', to.mirrorOrigin.x, to.mirrorOrigin.y);
  }
  if (to.selectionMode !== from.selectionMode) engine.selectionMode = to.selectionMode;
  if (to.shapeType !== from.shapeType) engine.shapeType = to.shapeType;
  if (to.cornerRadius !== from.cornerRadius) engine.shapeCornerRadius = to.cornerRadius;
  if (to.pathMode !== from.pathMode) engine.penPathMode = to.pathMode;
  if (!sameLiquify(to.liquify, from.liquify)) engine.setLiquifySettings(to.liquify);
  if (to.liquifyOn !== from.liquifyOn) engine.setLiquifyMode(to.liquifyOn, null);
}
