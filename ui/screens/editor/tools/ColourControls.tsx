// The main colour over the secondary one, the swap button and the main colour's picker.
import { Icon } from '../../common/Icon';
import { ColourPicker } from './ColourPicker';
import { ItemWithPanel } from './Popover';
import type { ToolState } from './useToolState';

/** A swatch's frame: dark enough that a white swatch stands out on the white column. */
const SWATCH = 'rounded-md border border-neutral-400 shadow-sm';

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
      onDismiss={pickerOpen ? onClosePicker : null}
      item={
        // As wide as the tool buttons: the main swatch top-left, the secondary one bottom-right,
        // the swap button in the free corner between them.
        <div className="relative h-9 w-9">
          <button
            type="button"
            aria-label="Secondary colour"
            title="Secondary colour"
            className={`absolute right-0 bottom-0 h-5 w-5 ${SWATCH}`}
            style={{ background: tools.secondaryColour }}
            onClick={tools.swapColours}
          />
          <button
            type="button"
            aria-label="Main colour"
            title="Main colour"
            aria-expanded={pickerOpen}
            className={`absolute top-0 left-0 h-6 w-6 ${SWATCH}`}
            style={{ background: tools.mainColour }}
            onClick={onTogglePicker}
          />
          <button
            type="button"
            aria-label="Swap colours (X)"
            title="Swap colours (X)"
            className="absolute top-0 right-0 flex h-3 w-3 items-center justify-center rounded-full text-[9px] text-neutral-500 hover:text-neutral-900"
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
