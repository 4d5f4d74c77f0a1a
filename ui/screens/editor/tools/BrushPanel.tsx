// The drawing tools' panel: the built-in pen and pencil, then the user's custom brushes.
import { Icon } from '../../common/Icon';
import { BrushPreview } from './BrushPreview';
import type { ToolBrush } from './brushPush';
import { MenuRow, PANEL_CLASS } from './Popover';
import type { ToolState } from './useToolState';

export function BrushPanel({
  tools,
  brushes,
  onOpenBrushHub,
}: {
  tools: ToolState;
  brushes: readonly ToolBrush[];
  onOpenBrushHub: () => void;
}) {
  return (
    <div role="menu" aria-label="Brushes" className={`${PANEL_CLASS} w-64`}>
      <MenuRow
        label="Pen"
        checked={tools.tool === 'pen'}
        icon={<Icon name="fi-rr-pen-nib" />}
        onChoose={() => tools.chooseTool('pen')}
      />
      <MenuRow
        label="Pencil"
        checked={tools.tool === 'pencil'}
        icon={<Icon name="fi-rr-pencil" />}
        onChoose={() => tools.chooseTool('pencil')}
      />
      <p className="mt-2 px-2 pb-1 text-xs font-medium text-neutral-500">Custom brushes</p>
      {brushes.length === 0 ? (
        <p className="px-2 pb-2 text-xs text-neutral-500">
          Create a brush in Vovoz Ede, then save it to use it here.
        </p>
      ) : (
        <div className="max-h-64 overflow-y-auto">
          {brushes.map((brush) => (
            <MenuRow
              key={brush.id}
              label={brush.name}
              checked={tools.tool === 'brush' && tools.selectedBrushId === brush.id}
              icon={<BrushPreview brush={brush} />}
              onChoose={() => tools.chooseBrush(brush.id)}
            />
          ))}
        </div>
      )}
      <button
        type="button"
        className="mt-1 w-full rounded-lg border border-neutral-200 px-2 py-1.5 text-xs font-medium hover:bg-neutral-100"
        onClick={onOpenBrushHub}
      >
        Browse Vovoz Ede
      </button>
    </div>
  );
}
