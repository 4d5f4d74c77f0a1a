import { useRef } from 'react';
import { Icon } from '../../common/Icon';
import { clampStabilize, stabilizeTooltip } from './headerRules';
import { POPOVER, TEXT_BUTTON, Tip } from './HeaderParts';
import { usePopover } from './usePopover';

/** The stabiliser button with its amount, and the popover with the slider. */
export function StabilizeControl({
  amount,
  onChange,
}: {
  amount: number;
  onChange: (amount: number) => void;
}) {
  const popoverRef = useRef<HTMLDivElement>(null);
  const popover = usePopover(popoverRef);
  return (
    <div ref={popoverRef} className="relative">
      <button
        type="button"
        aria-expanded={popover.open}
        className={`group ${TEXT_BUTTON}`}
        onClick={popover.toggle}
      >
        <Icon name="fi-rr-wave-sine" />
        Stabilize
        {amount > 0 && (
          <span className="rounded-full bg-neutral-900 px-1.5 text-[10px] leading-4 text-white">
            {amount}
          </span>
        )}
        <Tip label={stabilizeTooltip(amount)} hidden={popover.open} />
      </button>
      {popover.open && (
        <div role="dialog" aria-label="Stabilize" className={`${POPOVER} right-0 w-56`}>
          <div className="flex items-center justify-between text-xs">
            <span className="font-medium">Amount</span>
            <span className="text-neutral-500 tabular-nums">{amount}%</span>
          </div>
          <input
            type="range"
            aria-label="Stroke stabilize amount"
            min={0}
            max={100}
            step={1}
            value={amount}
            className="mt-2 w-full accent-neutral-900"
            onChange={(event) => onChange(clampStabilize(Number(event.target.value)))}
          />
        </div>
      )}
    </div>
  );
}
