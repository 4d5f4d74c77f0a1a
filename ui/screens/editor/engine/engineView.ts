// The part of the engine's state the screen renders from, read once per batch of notices.
import type { LayerInfo, SketchEngine } from '../../../engine';
import {
  readMarquee,
  readSelectionBox,
  type DrawingSelectionView,
  type MarqueeView,
} from './selectionRecords';

export interface EditorEngineView {
  /** Bottom first. */
  layers: readonly LayerInfo[];
  activeLayerId: string;
  activeLayer: LayerInfo | null;
  canUndo: boolean;
  canRedo: boolean;
  marquee: MarqueeView | null;
  drawingSelection: DrawingSelectionView | null;
  selectedTextLayerId: string | null;
  selectedShapeLayerId: string | null;
  /** Time (ms since the epoch) of the engine's last change notice; 0 before the first. */
  dirtyStamp: number;
}

export const EMPTY_ENGINE_VIEW: EditorEngineView = {
  layers: [],
  activeLayerId: '',
  activeLayer: null,
  canUndo: false,
  canRedo: false,
  marquee: null,
  drawingSelection: null,
  selectedTextLayerId: null,
  selectedShapeLayerId: null,
  dirtyStamp: 0,
};

export function readEngineView(engine: SketchEngine, dirtyStamp: number): EditorEngineView {
  return {
    layers: engine.layers,
    activeLayerId: engine.activeLayerId,
    activeLayer: engine.activeLayer,
    canUndo: engine.canUndo,
    canRedo: engine.canRedo,
    marquee: readMarquee(Reflect.get(engine, 'marquee')),
    drawingSelection: readSelectionBox(Reflect.get(engine, 'drawingSelection')),
    selectedTextLayerId: engine.selectedTextLayerId,
    selectedShapeLayerId: engine.selectedShapeLayerId,
    dirtyStamp,
  };
}
