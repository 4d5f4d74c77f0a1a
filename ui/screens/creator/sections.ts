// The creator's sections, in order, and the texts each one opens with.
export type SectionId =
  | 'stroke-path'
  | 'taper'
  | 'shape'
  | 'grain'
  | 'color-dynamics'
  | 'dynamics'
  | 'properties'
  | 'about';

export interface SectionText {
  id: SectionId;
  label: string;
  intro?: string;
}

export const SECTIONS: readonly SectionText[] = [
  {
    id: 'stroke-path',
    label: 'Stroke path',
    intro:
      'How stamps are laid along the path — spacing, jitter, and opacity fade over stroke length.',
  },
  {
    id: 'taper',
    label: 'Taper',
    intro:
      'Thin or fade the stroke at the start and end — separately for stylus and mouse or finger input.',
  },
  {
    id: 'shape',
    label: 'Shape',
    intro:
      'The silhouette stamped along your stroke. Pick from the source library or import your own.',
  },
  {
    id: 'grain',
    label: 'Grain',
    intro: 'The texture inside each stamp. Use smooth fill or import a photo for organic texture.',
  },
  { id: 'color-dynamics', label: 'Color dynamics' },
  { id: 'dynamics', label: 'Dynamics' },
  { id: 'properties', label: 'Properties' },
  {
    id: 'about',
    label: 'About this brush',
    intro: 'Give your brush a unique name and optional notes before saving to your library.',
  },
];

export const SHAPE_CHOICES = [
  { id: 'round', label: 'Round', description: 'Soft circular stamp' },
  { id: 'square', label: 'Square', description: 'Crisp square stamp' },
  { id: 'flat', label: 'Flat', description: 'Wide calligraphy stroke' },
  { id: 'image', label: 'Import', description: 'Use your own image' },
] as const;

export const GRAIN_MODES = [
  {
    id: 'moving',
    label: 'Moving',
    description:
      'Grain drags with the stroke for a streaky, blurred, paint-like effect — like a locked paint roller.',
  },
  {
    id: 'texturized',
    label: 'Texturized',
    description:
      'Grain stays fixed behind the stroke for a crisp stencil-like texture — like an unlocked roller.',
  },
] as const;

export const STAMP_ACCEPT = '.png,.jpg,.jpeg,.tif,.tiff';
