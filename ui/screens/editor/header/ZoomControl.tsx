import { useRef } from 'react';
import { Icon } from '../../common/Icon';
import { sliderToZoom, zoomPercent, ZOOM_PRESETS, zoomToSlider } from './headerRules';
import { POPOVER, TEXT_BUTTON } from './HeaderParts';
import { usePopover } from './usePopover';

export interface ZoomControlProps {
  zoom: number;
  locked: boolean;
  onZoomChange: (scale: number) => void;
  onLockedChange: (locked: boolean) => void;
  /** Hears the popover opening and closing (the canvas area does not scroll while it is open). */
  onPopoverChange?: ((open: boolean) => void) | undefined;
}

/** The zoom percentage, and its popover with lock, slider and presets. */
export function ZoomControl(props: ZoomControlProps) {
  const popoverRef = useRef<HTMLDivElement>(null);
  const popover = usePopover(popoverRef, props.onPopoverChange);
  const percent = zoomPercent(props.zoom);
  return (
    <div ref={popoverRef} className="relative">
      <button
        type="button"
        aria-label={`Zoom ${percent}%`}
        aria-expanded={popover.open}
        className={`${TEXT_BUTTON} min-w-16 justify-center tabular-nums`}
        onClick={popover.toggle}
      >
        {props.locked && <Icon name="fi-rr-lock" className="text-[11px]" />}
        {percent}%
      </button>
      {popover.open && (
        <div role="dialog" aria-label="Zoom" className={`${POPOVER} right-0 w-60`}>
          <div className="flex items-center justify-between">
            <span className="text-sm font-semibold">Zoom</span>
            <button
              type="button"
              aria-pressed={props.locked}
              className="inline-flex items-center gap-1 rounded-md px-2 py-1 text-xs text-neutral-700 hover:bg-neutral-100"
              onClick={() => props.onLockedChange(!props.locked)}
            >
              <Icon name={props.locked ? 'fi-rr-unlock' : 'fi-rr-lock'} />
              {props.locked ? 'Unlock zoom' : 'Lock zoom'}
            </button>
          </div>
          <div className="mt-2 text-xs text-neutral-500 tabular-nums" data-testid="zoom-percent">
            {percent}%
          </div>
          <input
            type="range"
            aria-label="Zoom level"
            min={0}
            max={100}
            step={1}
            disabled={props.locked}
            value={zoomToSlider(props.zoom)}
            className="mt-1 w-full accent-neutral-900 disabled:opacity-40"
            onChange={(event) => props.onZoomChange(sliderToZoom(Number(event.target.value)))}
          />
          <div className="mt-2 flex gap-1.5">
            {ZOOM_PRESETS.map(({ label, scale }) => (
              <button
                key={label}
                type="button"
                disabled={props.locked}
                aria-pressed={zoomPercent(scale) === percent}
                className={`flex-1 rounded-md px-2 py-1 text-xs font-medium disabled:opacity-40 ${
                  zoomPercent(scale) === percent
                    ? 'bg-neutral-900 text-white'
                    : 'bg-neutral-100 text-neutral-700 hover:bg-neutral-200'
                }`}
                onClick={() => props.onZoomChange(scale)}
              >
                {label}
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
