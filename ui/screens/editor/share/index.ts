export { useShareEntry } from './useShareEntry';
