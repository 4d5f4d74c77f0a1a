// What the editor benchmark page and its driver share.
import type { StrokeCosts } from './measure';

export const WIDTH = 3840;
export const HEIGHT = 2160;
export const LAYERS = 10;
/** Brush size and hardness of the soft pen. */
export const SIZE = 60;
export const HARDNESS = 1;

export interface EditorBenchWindow {
  quillmothEditorBench: {
    /** The stroke on the editor screen; its layers and tool values are set through its UI first. */
    measureEditor(): Promise<StrokeCosts>;
    /** Closes the editor (its engine goes) and measures the same stroke on an engine alone. */
    measureEngineAlone(): Promise<StrokeCosts>;
  };
}
