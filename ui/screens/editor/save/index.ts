// Saving the open sketch (queue, auto-save, title debounce, status) and exporting it.
export { useSaveController } from './useSaveController';
export type { SaveControls, UseSaveControllerOptions } from './useSaveController';
export { SaveController } from './saveController';
export type { SaveControllerDeps, SaveDocument, SaveState } from './saveController';
export {
  EXPORT_FORMATS,
  exportDialogOptions,
  exportExtension,
  exportFileName,
  exportSketch,
} from './exportImage';
export type { ExportFormat, ExportPort, ExportSource } from './exportImage';
export { pageExportPort } from './exportPort';
export {
  finishedTitle,
  initialAutosave,
  initialTitle,
  SAVE_FAILED_TEXT,
  TITLE_MAX_LENGTH,
  typedTitle,
  UNTITLED_SKETCH,
} from './saveRules';
export type { SaveLaunch, SaveStatus } from './saveRules';
