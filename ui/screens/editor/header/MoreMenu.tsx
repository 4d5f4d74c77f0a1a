import { useRef } from 'react';
import { Icon } from '../../common/Icon';
import { EXPORT_FORMATS, type ExportFormat } from '../save/exportImage';
import { gridCellLabel, GRID_SIZE_MAX, GRID_SIZE_MIN, GRID_SIZE_STEP } from './headerRules';
import { ICON_BUTTON, POPOVER, Tip } from './HeaderParts';
import { usePopover } from './usePopover';

const ROW =
  'flex w-full items-center justify-between gap-3 rounded-lg px-2 py-1.5 text-left text-sm hover:bg-neutral-100';

export interface MoreMenuProps {
  width: number;
  height: number;
  onExport: (format: ExportFormat) => void;
  /** Absent until sharing is available: the row is left out. */
  onShare?: (() => void) | undefined;
  showGrid: boolean;
  onShowGridChange: (show: boolean) => void;
  gridSize: number;
  onGridSizeChange: (size: number) => void;
}

/** Export, share and the grid settings. */
export function MoreMenu(props: MoreMenuProps) {
  const menuRef = useRef<HTMLDivElement>(null);
  const menu = usePopover(menuRef);
  const run = (action: () => void) => {
    menu.setOpen(false);
    action();
  };
  return (
    <div ref={menuRef} className="relative">
      <button
        type="button"
        aria-label="More"
        aria-haspopup="menu"
        aria-expanded={menu.open}
        className={`group ${ICON_BUTTON}`}
        onClick={menu.toggle}
      >
        <Icon name="fi-rr-menu-dots" className="text-base" />
        <Tip label="More" hidden={menu.open} />
      </button>
      {menu.open && (
        <div role="menu" aria-label="More" className={`${POPOVER} right-0 w-60 p-1.5`}>
          <p className="px-2 pt-1 pb-1 text-[11px] font-semibold tracking-wide text-neutral-500 uppercase">
            Export as
          </p>
          {EXPORT_FORMATS.map(({ format, hint }) => (
            <button
              key={format}
              type="button"
              role="menuitem"
              className={ROW}
              onClick={() => run(() => props.onExport(format))}
            >
              <span className="font-medium">{format}</span>
              <span className="text-xs text-neutral-500">{hint}</span>
            </button>
          ))}
          <div className="my-1 border-t border-neutral-200" />
          {props.onShare && (
            <button
              type="button"
              role="menuitem"
              className={ROW}
              onClick={() => run(() => props.onShare?.())}
            >
              Share
            </button>
          )}
          <button
            type="button"
            role="menuitem"
            className={ROW}
            onClick={() => props.onShowGridChange(!props.showGrid)}
          >
            {props.showGrid ? 'Hide grid' : 'Show grid'}
          </button>
          {props.showGrid && (
            <div className="px-2 py-1.5">
              <div className="flex items-center justify-between text-xs">
                <span className="font-medium">Grid spacing</span>
                <span className="text-neutral-500 tabular-nums" data-testid="grid-cell-size">
                  {gridCellLabel(props.width, props.height, props.gridSize)}
                </span>
              </div>
              <input
                type="range"
                aria-label="Grid spacing"
                min={GRID_SIZE_MIN}
                max={GRID_SIZE_MAX}
                step={GRID_SIZE_STEP}
                value={props.gridSize}
                className="mt-2 w-full accent-neutral-900"
                onChange={(event) => props.onGridSizeChange(Number(event.target.value))}
              />
            </div>
          )}
        </div>
      )}
    </div>
  );
}
