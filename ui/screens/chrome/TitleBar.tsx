import { useRef, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { windowAction, type WindowAction } from '../../bridge';
import { ProductMark } from '../common/Brand';
import { Icon } from '../common/Icon';
import { isMac } from './platform';
import { useWindowState } from './useWindowState';

/** Buttons act on press, and the press never reaches the drag area. */
function pressHandler(action: WindowAction) {
  return (event: ReactPointerEvent) => {
    event.preventDefault();
    event.stopPropagation();
    void windowAction(action);
  };
}

/** How far the pointer moves with the button held before a press becomes a window move. */
const MOVE_THRESHOLD = 4;

/**
 * A press waits for the pointer to move before it hands the pointer to the window manager: one
 * that took it at once would also take the second press of a double click.
 */
function DragArea({ children }: { children?: ReactNode }) {
  const press = useRef<{ x: number; y: number } | null>(null);
  const onPress = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    // `detail` counts the clicks of a multi-click; pointer events carry it in the web view. Only
    // the second acts: a third press of the same burst would undo it.
    const clicks = (event.nativeEvent as PointerEvent & { detail: number }).detail;
    if (clicks >= 2) {
      press.current = null;
      if (clicks === 2) void windowAction('toggle_maximize');
      return;
    }
    press.current = { x: event.clientX, y: event.clientY };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const onMove = (event: ReactPointerEvent) => {
    const start = press.current;
    if (!start || (event.buttons & 1) === 0) return;
    if (Math.hypot(event.clientX - start.x, event.clientY - start.y) < MOVE_THRESHOLD) return;
    press.current = null;
    void windowAction('start_dragging');
  };
  const onEnd = () => {
    press.current = null;
  };
  return (
    <div
      data-window-drag-region=""
      data-testid="title-bar-drag"
      onPointerDown={onPress}
      onPointerMove={onMove}
      onPointerUp={onEnd}
      onPointerCancel={onEnd}
      onMouseDown={(event) => {
        // The second press of a double click arrives as a mouse event with detail 2 as well.
        if (event.button === 0 && event.detail >= 2) event.preventDefault();
      }}
      className="flex h-full flex-1 items-center"
    >
      {children}
    </div>
  );
}

const TRAFFIC_LIGHT =
  'relative h-3 w-3 rounded-full border-[0.5px] border-black/12 shadow-[inset_0_0_0_0.5px_rgba(255,255,255,0.18)]';
const GLYPH = 'absolute inset-0 m-auto opacity-0 group-hover:opacity-72';

function MacButtons({ fullscreen }: { fullscreen: boolean }) {
  return (
    <div data-no-drag="" className="group flex h-full items-center gap-2 pr-2.5 pl-3">
      <button
        type="button"
        aria-label="Close window"
        onPointerDown={pressHandler('close')}
        className={`${TRAFFIC_LIGHT} border-[#e0443e] bg-[#ff5f57]`}
      >
        <span className={`${GLYPH} h-px w-2 rotate-45 bg-[#4d0000]`} />
        <span className={`${GLYPH} h-px w-2 -rotate-45 bg-[#4d0000]`} />
      </button>
      <button
        type="button"
        aria-label="Minimize window"
        onPointerDown={pressHandler('minimize')}
        className={`${TRAFFIC_LIGHT} border-[#dea123] bg-[#febc2e]`}
      >
        <span className={`${GLYPH} h-px w-2 bg-[#995700]`} />
      </button>
      <button
        type="button"
        aria-label={fullscreen ? 'Exit fullscreen' : 'Enter fullscreen'}
        onPointerDown={pressHandler('toggle_fullscreen')}
        className={`${TRAFFIC_LIGHT} border-[#1aad2a] bg-[#28c840]`}
      >
        <span
          className={`${GLYPH.replace('m-auto', '')} top-[1.5px] left-[1.5px] h-0 w-0 border-t-[4.5px] border-r-[4.5px] border-t-[#006500] border-r-transparent`}
        />
        <span
          className={`${GLYPH.replace('m-auto', '')} top-auto right-[1.5px] bottom-[1.5px] left-auto h-0 w-0 border-b-[4.5px] border-l-[4.5px] border-b-[#006500] border-l-transparent`}
        />
      </button>
    </div>
  );
}

const OTHER_BUTTON =
  'flex h-full w-8 items-center justify-center text-neutral-500 hover:bg-neutral-100 hover:text-black';

function OtherButtons({ maximized }: { maximized: boolean }) {
  return (
    <div data-no-drag="" className="flex h-full">
      <button
        type="button"
        aria-label="Minimize window"
        onPointerDown={pressHandler('minimize')}
        className={OTHER_BUTTON}
      >
        <Icon name="fi-rr-minus-small" />
      </button>
      <button
        type="button"
        aria-label={maximized ? 'Restore window' : 'Maximize window'}
        onPointerDown={pressHandler('toggle_maximize')}
        className={OTHER_BUTTON}
      >
        <Icon name={maximized ? 'fi-rr-compress' : 'fi-rr-expand'} className="text-[11px]" />
      </button>
      <button
        type="button"
        aria-label="Close window"
        onPointerDown={pressHandler('close')}
        className="flex h-full w-8 items-center justify-center text-neutral-500 hover:bg-red-50 hover:text-red-600"
      >
        <Icon name="fi-rr-cross-small" />
      </button>
    </div>
  );
}

/** The window's own title bar: the window has no system decorations. */
export function TitleBar() {
  const { maximized, fullscreen } = useWindowState();
  const mac = isMac();
  return (
    <header
      data-testid="title-bar"
      className="relative z-30 flex h-8 flex-none items-center border-b border-neutral-200 bg-white select-none"
    >
      {mac ? (
        <>
          <MacButtons fullscreen={fullscreen} />
          <DragArea />
          <ProductMark size={16} className="mr-3" />
        </>
      ) : (
        <>
          <DragArea>
            <ProductMark size={16} className="ml-3" />
          </DragArea>
          <OtherButtons maximized={maximized} />
        </>
      )}
    </header>
  );
}
