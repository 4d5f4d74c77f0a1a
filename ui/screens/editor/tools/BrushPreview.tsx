// A small stroke drawn with the brush by the drawing core, so the row shows what the brush draws
// with the current core rather than a picture saved by an older one.
import { useEffect, useRef, useState } from 'react';
import { sharedCore } from '../../../engine';
import {
  brushCore,
  loadImage,
  normalizeStoredDefinition,
  renderBrushPreview,
  resolvePreviewSettings,
} from '../../../engine/brush';
import type { BrushImage } from '../../../engine/brushTypes';
import { stampImageOf, type ToolBrush } from './brushPush';

async function drawPreview(brush: ToolBrush): Promise<BrushImage> {
  const core = brushCore(await sharedCore());
  const definition = normalizeStoredDefinition(core, brush.settings);
  const stampUrl = stampImageOf(brush);
  const stamp = stampUrl ? loadImage(core, stampUrl) : null;
  return renderBrushPreview(core, resolvePreviewSettings(core, definition), stamp);
}

function paint(canvas: HTMLCanvasElement, image: BrushImage): boolean {
  const context = canvas.getContext('2d');
  if (!context || image.width <= 0 || image.height <= 0) return false;
  canvas.width = image.width;
  canvas.height = image.height;
  const pixels = new Uint8ClampedArray(image.width * image.height * 4);
  pixels.set(image.pixels.subarray(0, pixels.length));
  context.putImageData(new ImageData(pixels, image.width, image.height), 0, 0);
  return true;
}

export function BrushPreview({ brush }: { brush: ToolBrush }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [failedFor, setFailedFor] = useState<ToolBrush | null>(null);

  useEffect(() => {
    let current = true;
    drawPreview(brush)
      .then((image) => {
        if (!current || !canvas.current) return;
        if (!paint(canvas.current, image)) setFailedFor(brush);
      })
      .catch(() => {
        if (current) setFailedFor(brush);
      });
    return () => {
      current = false;
    };
  }, [brush]);

  const className = 'h-6 w-16 shrink-0 rounded bg-white object-contain';
  if (failedFor === brush && brush.previewDataUrl) {
    return <img alt="" src={brush.previewDataUrl} className={className} />;
  }
  return <canvas ref={canvas} aria-hidden="true" className={className} />;
}
