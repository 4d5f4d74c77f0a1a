// The drawing core adapted to the page: load it, make engines on display canvases.
export * from './coreTypes';
export { loadCore, sharedCore } from './loadCore';
export { createSketchEngine } from './sketchEngine';
export type { PageEngineOperations, SketchEngine, SketchEngineOptions } from './sketchEngine';
export { browserTiming, PageFrameScheduler } from './frameScheduler';
export type { FrameTaskRunner, FrameTiming } from './frameScheduler';
export { decodeImageInBrowser, PageImageDecoder, parseDataUrl } from './imageDecoder';
export type { DecodedImage, DecodeImage, ImageDecodeReceiver } from './imageDecoder';
export { compositeImageData, encodeWithBrowser } from './imageExport';
export { offscreenTextSurface, PageTextRasterizer } from './textRasterizer';
export type { TextDrawingContext, TextDrawingSurface } from './textRasterizer';
export {
  attachPointerInput,
  capturePointer,
  coalescedSamples,
  documentPoint,
  enginePointerEvent,
  moveSamples,
} from './pointerInput';
export type {
  CanvasOrigin,
  PointerDispatchTarget,
  PointerInputHooks,
  PointerLike,
} from './pointerInput';
export { listenAll } from './elementListeners';
export type { ElementHandlers } from './elementListeners';
