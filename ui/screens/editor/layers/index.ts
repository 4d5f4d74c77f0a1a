export { LayerPanel } from './LayerPanel';
export type { LayerPanelProps, LayerViewSnapshot } from './LayerPanel';
export {
  readReferenceFile,
  REFERENCE_MAX_BYTES,
  REFERENCE_MESSAGES,
  referenceFileProblem,
} from './referenceImage';
export type { ReferenceReaders } from './referenceImage';
