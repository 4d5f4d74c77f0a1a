import type { UserBrush } from '../../cloud/brushes';

export interface BrushCreatorProps {
  /** The complete brush to edit (with its stamp image), or none for a new brush. */
  editBrush?: UserBrush;
  /** Called after an edited brush was saved, and on "Cancel edit". */
  onEditComplete?: () => void;
}

/** The "Create" tab of Vovoz Ede: designs, tests and saves a brush of the user's. */
export function BrushCreator({ editBrush }: BrushCreatorProps) {
  return (
    <section data-testid="brush-creator" className="p-6 text-sm text-neutral-700">
      <h2 className="text-lg font-semibold text-neutral-900">
        {editBrush ? 'Edit brush' : 'Brush Creator'}
      </h2>
    </section>
  );
}
