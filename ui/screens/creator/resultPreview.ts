// The Result preview: the brush engine's preview of the definition (default tool values), with the
// stamp of an image tip and the grain photo's image.
import { renderBrushPreview, resolvePreviewSettings } from '../../engine/brush';
import type { BrushCoreModule, BrushDefinition, BrushImage } from '../../engine/brushTypes';
import { putPixels } from './putPixels';

export interface PreviewInputs {
  definition: BrushDefinition;
  stamp: BrushImage | null;
  grain: BrushImage | null;
}

export function renderResultPreview(core: BrushCoreModule, inputs: PreviewInputs): BrushImage {
  const { definition: d } = inputs;
  return renderBrushPreview(
    core,
    resolvePreviewSettings(core, d),
    d.tipShape === 'image' ? inputs.stamp : null,
    d.texture !== 'smooth' || inputs.grain ? inputs.grain : null,
  );
}

/** Draws the preview into the canvas, sizing it to the picture. */
export function drawResultPreview(
  core: BrushCoreModule,
  canvas: HTMLCanvasElement,
  inputs: PreviewInputs,
): void {
  const image = renderResultPreview(core, inputs);
  if (canvas.width !== image.width) canvas.width = image.width;
  if (canvas.height !== image.height) canvas.height = image.height;
  putPixels(canvas, image);
}
