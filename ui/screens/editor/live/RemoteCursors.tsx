import type { LiveSessionController } from '../../../live/liveSessionController';
import { useLiveState } from './useLiveState';

// The name pill keeps real white on the participant colour in both themes.
const ON_COLOUR = '#ffffff';

/**
 * The others' pointers over the canvas: an arrow in their colour with their name in a pill
 * under it, placed in the canvas holder's coordinates at the current zoom.
 */
export function RemoteCursors({
  controller,
  zoom,
}: {
  controller: LiveSessionController;
  zoom: number;
}) {
  const { remoteCursors } = useLiveState(controller);
  if (!controller.isActive || remoteCursors.length === 0) return null;
  return (
    <div aria-hidden="true" className="pointer-events-none absolute inset-0 overflow-visible">
      {remoteCursors.map((cursor) => (
        <div
          key={cursor.userId}
          data-remote-cursor={cursor.userId}
          className="absolute top-0 left-0"
          style={{ transform: `translate(${cursor.x * zoom}px, ${cursor.y * zoom}px)` }}
        >
          <svg width="16" height="20" viewBox="0 0 16 20" className="block drop-shadow">
            <path
              d="M1 1 L1 16 L5 12 L8 19 L10.5 18 L7.5 11 L13 11 Z"
              fill={cursor.color}
              stroke="white"
              strokeWidth="1.2"
              strokeLinejoin="round"
            />
          </svg>
          <span
            className="absolute top-4 left-3 rounded-full px-2 py-0.5 text-[11px] font-medium whitespace-nowrap shadow"
            style={{ backgroundColor: cursor.color, color: ON_COLOUR }}
          >
            {cursor.displayName}
          </span>
        </div>
      ))}
    </div>
  );
}
