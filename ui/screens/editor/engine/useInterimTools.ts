// The tool values the screen needs until the tool column's state is mounted: the pen with its
// defaults, pushed into the engine, and tool choice from the keyboard.
import { useCallback, useEffect, useState } from 'react';
import type { SketchEngine, Tool } from '../../../engine';

export interface ScreenTools {
  tool: Tool;
  size: number;
  liquifyOn: boolean;
  liquifySize: number;
  pathMode: boolean;
  selectionMode: 'rect' | 'lasso';
  chooseTool(tool: Tool): boolean;
  swapColours(): void;
}

function pushPen(engine: SketchEngine, tool: Tool): void {
  engine.tool = tool;
  engine.colorRgb = [0, 0, 0];
  engine.brushSize = 6;
  engine.opacity = 1;
  engine.hardness = 100;
}

export function useInterimTools(engine: SketchEngine | null): ScreenTools {
  const [tool, setTool] = useState<Tool>('pen');
  useEffect(() => {
    if (engine && !engine.destroyed) pushPen(engine, tool);
  }, [engine, tool]);
  const chooseTool = useCallback((next: Tool) => {
    setTool(next);
    return true;
  }, []);
  return {
    tool,
    size: 6,
    liquifyOn: false,
    liquifySize: 80,
    pathMode: false,
    selectionMode: 'rect',
    chooseTool,
    swapColours: () => undefined,
  };
}
