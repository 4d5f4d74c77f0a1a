export { EditorScreen } from './EditorScreen';
export type { EditorScreenProps } from './EditorScreen';
