// The bound tool fields of the engine, written from the tool state.
import type {
  LiquifySettings,
  SelectionMode,
  ShapeType,
  SketchEngine,
  Tool,
} from '../../../engine';
import { hexToRgb } from './colour';
import type { ToolValues } from './toolTable';

export function pushTool(engine: SketchEngine, tool: Tool): void {
  engine.tool = tool;
}

export function pushColour(engine: SketchEngine, hex: string): void {
  engine.colorRgb = hexToRgb(hex);
}

/** Opacity is a percent in the toolbar and a fraction in the engine. */
export function pushValues(engine: SketchEngine, values: ToolValues): void {
  engine.brushSize = values.size;
  engine.opacity = values.opacity / 100;
  engine.hardness = values.hardness;
}

/** The radius the engine gives the next shape it creates. */
export function pushCornerRadius(engine: SketchEngine, radius: number): void {
  engine.shapeCornerRadius = radius;
}

export function pushSelectionMode(engine: SketchEngine, mode: SelectionMode): void {
  engine.selectionMode = mode;
}

export function pushShapeType(engine: SketchEngine, type: ShapeType): void {
  engine.shapeType = type;
}

/** Turning path mode off finishes a path being built, as an open path. */
export function pushPathMode(engine: SketchEngine, on: boolean): void {
  engine.penPathMode = on;
}

export function pushLiquifySettings(engine: SketchEngine, settings: LiquifySettings): void {
  engine.setLiquifySettings(settings);
}
