import type {
  CoreModule,
  DoneCallback,
  ImportedImage,
  SketchEngineBinding,
  SketchEnginePorts,
  TextRasterizerPort,
} from './coreTypes';
import { browserTiming, PageFrameScheduler, type FrameTiming } from './frameScheduler';
import { encodeWithBrowser } from './imageExport';
import { decodeImageInBrowser, PageImageDecoder, type DecodeImage } from './imageDecoder';
import { PageTextRasterizer } from './textRasterizer';

/** Members the page engine replaces: asynchronous operations become promises. */
type ReplacedMembers =
  | 'addReference'
  | 'applyReference'
  | 'loadDocument'
  | 'serializeDocument'
  | 'exportBlob'
  | 'setLayerOpacity'
  | 'destroy';

/** Members only the ports call. */
type PortMembers =
  'runSoonTasks' | 'runFrameTasks' | 'imageDecoded' | 'imageDecodeFailed' | 'delete' | 'isDeleted';

export interface PageEngineOperations {
  /** Rejects with "Failed to load image" when the image cannot be decoded. */
  addReference(image: ImportedImage): Promise<void>;
  applyReference(image: ImportedImage): Promise<void>;
  loadDocument(content: string): Promise<void>;
  /** Rejects with "toBlob failed" when a layer cannot be encoded. */
  serializeDocument(): Promise<string>;
  /**
   * The composite encoded as "image/" + type ("png", "jpeg", "webp"), or null when encoding
   * fails. The picture is taken when called.
   */
  exportBlob(type: string): Promise<Uint8Array<ArrayBuffer> | null>;
  setLayerOpacity(layerId: string, value: number, gesture?: boolean): void;
  /** Stops frame callbacks and image answers, frees textures, compositor and the engine object. */
  destroy(): void;
  readonly destroyed: boolean;
}

/** The document engine of one open sketch, with the engine's own operation names. */
export type SketchEngine = Omit<SketchEngineBinding, ReplacedMembers | PortMembers> &
  PageEngineOperations;

export interface SketchEngineOptions {
  width: number;
  height: number;
  /**
   * The display canvas, in the document (the compositor finds it by id; one is given when it has
   * none). Null makes an engine with the CPU compositor, which shows nothing.
   */
  canvas: HTMLCanvasElement | null;
  /** Reproducible layer ids, for tests. */
  randomSeed?: number;
  timing?: FrameTiming;
  decodeImage?: DecodeImage;
  textRasterizer?: TextRasterizerPort;
}

function canvasSelector(canvas: HTMLCanvasElement): string {
  if (!canvas.isConnected) throw new Error('The display canvas must be in the document');
  if (!canvas.id) canvas.id = `quillmoth-canvas-${crypto.randomUUID()}`;
  return `#${CSS.escape(canvas.id)}`;
}

function settle(resolve: () => void, reject: (error: Error) => void): DoneCallback {
  return (error) => (error === null ? resolve() : reject(new Error(error)));
}

/**
 * Makes the engine for a display canvas (or none) and wires its ports: frames on microtasks and
 * animation frames, image decoding, text drawing and WebP encoding by the browser. Throws the
 * engine's size error ("This sketch is too large to open: width and height can be at most 8192
 * pixels.") before anything is allocated, and the compositor's error ("WebGL2 is not available —
 * GPU canvas cannot start.", a shader or link failure) when the GPU canvas cannot start.
 */
export function createSketchEngine(core: CoreModule, options: SketchEngineOptions): SketchEngine {
  const scheduler = new PageFrameScheduler(options.timing ?? browserTiming());
  const decoder = new PageImageDecoder(
    options.decodeImage ?? ((dataUrl) => decodeImageInBrowser(dataUrl, core.maxImagePixels)),
  );
  const ports: SketchEnginePorts = {
    canvas: options.canvas ? canvasSelector(options.canvas) : null,
    scheduler,
    imageDecoder: decoder,
    textRasterizer: options.textRasterizer ?? new PageTextRasterizer(),
  };
  if (options.randomSeed !== undefined) ports.randomSeed = options.randomSeed;

  let binding: SketchEngineBinding;
  try {
    binding = new core.SketchEngine(options.width, options.height, ports);
  } catch (error) {
    scheduler.stop();
    decoder.stop();
    throw error;
  }
  scheduler.attach(binding);
  decoder.attach(binding);
  // Show the blank document at once, not only after the first edit.
  binding.requestRender();
  return pageEngine(binding, () => {
    scheduler.stop();
    decoder.stop();
  });
}

function pageEngine(binding: SketchEngineBinding, stopPorts: () => void): SketchEngine {
  let destroyed = false;
  const operations: PageEngineOperations = {
    addReference: (image) =>
      new Promise((resolve, reject) => binding.addReference(image, settle(resolve, reject))),
    applyReference: (image) =>
      new Promise((resolve, reject) => binding.applyReference(image, settle(resolve, reject))),
    loadDocument: (content) =>
      new Promise((resolve, reject) => binding.loadDocument(content, settle(resolve, reject))),
    serializeDocument: async () => binding.serializeDocument(),
    exportBlob: async (type) => {
      const bytes = binding.exportBlob(type);
      if (bytes || type !== 'webp') return bytes;
      return encodeWithBrowser(binding.compositeCanvas(), type);
    },
    setLayerOpacity: (layerId, value, gesture = false) =>
      binding.setLayerOpacity(layerId, value, gesture),
    destroy: () => {
      if (destroyed) return;
      destroyed = true;
      stopPorts();
      try {
        binding.destroy();
      } finally {
        binding.delete();
      }
    },
    get destroyed() {
      return destroyed;
    },
  };

  // Everything else is the binding's own member, read and written on the engine object itself.
  // Methods are bound once, so that reading one twice gives the same function.
  const boundMethods = new Map<PropertyKey, unknown>();
  const handler: ProxyHandler<SketchEngineBinding> = {
    get(target, property) {
      if (Object.hasOwn(operations, property)) return Reflect.get(operations, property);
      const value: unknown = Reflect.get(target, property, target);
      if (typeof value !== 'function') return value;
      if (!boundMethods.has(property)) boundMethods.set(property, value.bind(target));
      return boundMethods.get(property);
    },
    set(target, property, value) {
      if (Object.hasOwn(operations, property)) return false;
      return Reflect.set(target, property, value, target);
    },
  };
  return new Proxy(binding, handler) as unknown as SketchEngine;
}
