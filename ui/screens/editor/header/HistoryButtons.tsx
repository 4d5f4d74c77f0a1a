import { useRef } from 'react';
import { IconButton, POPOVER } from './HeaderParts';
import { usePopover } from './usePopover';

/** Undo, Redo and Clear Canvas with its confirmation. */
export function HistoryButtons(props: {
  canUndo: boolean;
  canRedo: boolean;
  onUndo: () => void;
  onRedo: () => void;
  onClearAll: () => void;
}) {
  const clearRef = useRef<HTMLDivElement>(null);
  const clear = usePopover(clearRef);
  return (
    <div className="flex items-center gap-0.5">
      <IconButton
        label="Undo"
        shortcut="Ctrl+Z"
        icon="fi-rr-undo"
        disabled={!props.canUndo}
        onClick={props.onUndo}
      />
      <IconButton
        label="Redo"
        shortcut="Ctrl+Y"
        icon="fi-rr-redo"
        disabled={!props.canRedo}
        onClick={props.onRedo}
      />
      <div ref={clearRef} className="relative">
        <IconButton
          label="Clear Canvas"
          icon="fi-rr-trash"
          expanded={clear.open}
          onClick={clear.toggle}
        />
        {clear.open && (
          <div role="dialog" aria-label="Clear everything?" className={`${POPOVER} left-0 w-64`}>
            <p className="text-sm font-semibold">Clear everything?</p>
            <p className="mt-1 text-xs text-neutral-500">
              All layers will be deleted and replaced with a blank canvas. You can still undo.
            </p>
            <div className="mt-3 flex justify-end gap-2">
              <button
                type="button"
                className="rounded-lg px-3 py-1.5 text-xs font-medium text-neutral-700 hover:bg-neutral-100"
                onClick={() => clear.setOpen(false)}
              >
                Cancel
              </button>
              <button
                type="button"
                className="rounded-lg bg-red-600 px-3 py-1.5 text-xs font-medium text-white hover:bg-red-700"
                onClick={() => {
                  clear.setOpen(false);
                  props.onClearAll();
                }}
              >
                Clear
              </button>
            </div>
          </div>
        )}
      </div>
    </div>
  );
}
