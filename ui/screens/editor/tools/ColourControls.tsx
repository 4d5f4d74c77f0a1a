// The main colour over the secondary one, the swap button and the main colour's picker.
import { Icon } from '../../common/Icon';
import { ColourPicker } from './ColourPicker';
import { ItemWithPanel } from './Popover';
import type { ToolState } from './useToolState';

export function ColourControls({
  tools,
  pickerOpen,
  onTogglePicker,
  onClosePicker,
}: {
  tools: ToolState;
  pickerOpen: boolean;
  onTogglePicker: () => void;
  onClosePicker: () => void;
}) {
  return (
    <ItemWithPanel
      onOutside={pickerOpen ? onClosePicker : null}
      item={
        <div className="relative h-11 w-11">
          <button
            type="button"
            aria-label="Secondary colour"
            title="Secondary colour"
            className="absolute right-0 bottom-0 h-6 w-6 rounded-md border border-neutral-300 shadow-sm"
            style={{ background: tools.secondaryColour }}
            onClick={tools.swapColours}
          />
          <button
            type="button"
            aria-label="Main colour"
            title="Main colour"
            aria-expanded={pickerOpen}
            className="absolute top-0 left-0 h-7 w-7 rounded-md border border-neutral-300 shadow"
            style={{ background: tools.mainColour }}
            onClick={onTogglePicker}
          />
          <button
            type="button"
            aria-label="Swap colours (X)"
            title="Swap colours (X)"
            className="absolute -bottom-1 -left-1 flex h-4 w-4 items-center justify-center rounded-full bg-white text-[9px] text-neutral-600 shadow hover:text-neutral-900"
            onClick={tools.swapColours}
          >
            <Icon name="fi-rr-exchange" />
          </button>
        </div>
      }
      panel={
        pickerOpen && <ColourPicker colour={tools.mainColour} onChange={tools.setMainColour} />
      }
    />
  );
}
