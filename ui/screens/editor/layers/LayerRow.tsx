// One row of the layer list: visibility, thumbnail, kind, name (renamed in place), delete.
import { useState, type DragEvent } from 'react';
import type { LayerInfo } from '../../../engine';
import { Icon } from '../../common/Icon';

export interface LayerRowActions {
  activate(id: string): void;
  toggleVisibility(id: string): void;
  rename(id: string, name: string): void;
  remove(id: string): void;
  /** Moves the dragged layer to the target's place. */
  reorder(draggedId: string, targetId: string): void;
}

const KIND_ICONS: readonly { test: (layer: LayerInfo) => boolean; icon: string; label: string }[] =
  [
    { test: (layer) => layer.isText, icon: 'fi-rr-text', label: 'Text layer' },
    { test: (layer) => layer.isShape, icon: 'fi-rr-square', label: 'Shape layer' },
    { test: (layer) => layer.isReference, icon: 'fi-rr-picture', label: 'Reference layer' },
  ];

/** The name a rename ends with: the typed one, or the old one when nothing was typed. */
export const renamedTo = (typed: string, old: string): string => typed.trim() || old;

const DRAG_TYPE = 'application/x-quillmoth-layer';

/** The id of the filter that makes faint ink visible in the small thumbnails. */
export const THUMBNAIL_INK_FILTER = 'layer-thumbnail-ink';

/**
 * Thin strokes and vector outlines shrink to a faint trace at thumbnail size; five times the
 * opacity of what is there makes them show on the checkerboard without touching opaque pixels.
 */
export function ThumbnailInkFilter() {
  return (
    <svg aria-hidden="true" width="0" height="0" className="absolute">
      <filter id={THUMBNAIL_INK_FILTER} colorInterpolationFilters="sRGB">
        <feComponentTransfer>
          <feFuncA type="linear" slope="5" />
        </feComponentTransfer>
      </filter>
    </svg>
  );
}

function NameField({ layer, onDone }: { layer: LayerInfo; onDone: (name: string) => void }) {
  const [text, setText] = useState(layer.name);
  return (
    <input
      aria-label="Layer name"
      autoFocus
      className="min-w-0 flex-1 rounded border border-neutral-300 bg-white px-1 text-xs"
      value={text}
      onChange={(event) => setText(event.target.value)}
      onFocus={(event) => event.target.select()}
      onClick={(event) => event.stopPropagation()}
      onKeyDown={(event) => {
        if (event.key === 'Enter' || event.key === 'Escape') {
          event.preventDefault();
          event.currentTarget.blur();
        }
      }}
      onBlur={() => onDone(text)}
    />
  );
}

export function LayerRow({
  layer,
  active,
  actions,
}: {
  layer: LayerInfo;
  active: boolean;
  actions: LayerRowActions;
}) {
  const [editing, setEditing] = useState(false);
  const [dropTarget, setDropTarget] = useState(false);
  const kind = KIND_ICONS.find((entry) => entry.test(layer));

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDropTarget(false);
    const dragged = event.dataTransfer.getData(DRAG_TYPE);
    if (dragged && dragged !== layer.id) actions.reorder(dragged, layer.id);
  };

  return (
    <li
      aria-label={layer.name}
      aria-current={active ? 'true' : undefined}
      data-layer-id={layer.id}
      draggable={!editing}
      className={`flex cursor-pointer items-center gap-1.5 rounded-lg px-1.5 py-1 text-xs ${
        active ? 'bg-neutral-900/10 ring-1 ring-neutral-400' : 'hover:bg-neutral-100'
      } ${dropTarget ? 'outline-2 outline-blue-500' : ''}`}
      tabIndex={0}
      onClick={() => actions.activate(layer.id)}
      onKeyDown={(event) => {
        if (event.target !== event.currentTarget) return;
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          actions.activate(layer.id);
        } else if (event.key === 'F2' && !layer.isReference) {
          setEditing(true);
        }
      }}
      onDragStart={(event) => {
        event.dataTransfer.setData(DRAG_TYPE, layer.id);
        event.dataTransfer.effectAllowed = 'move';
      }}
      onDragOver={(event) => {
        if (!event.dataTransfer.types.includes(DRAG_TYPE)) return;
        event.preventDefault();
        setDropTarget(true);
      }}
      onDragLeave={() => setDropTarget(false)}
      onDrop={onDrop}
    >
      <button
        type="button"
        aria-label={layer.visible ? 'Hide layer' : 'Show layer'}
        title={layer.visible ? 'Hide layer' : 'Show layer'}
        className="shrink-0 rounded p-0.5 text-neutral-600 hover:text-neutral-900"
        onClick={(event) => {
          event.stopPropagation();
          actions.toggleVisibility(layer.id);
        }}
      >
        <Icon name={layer.visible ? 'fi-rr-eye' : 'fi-rr-eye-crossed'} />
      </button>
      <span className="h-9 w-9 shrink-0 overflow-hidden rounded border border-neutral-300 bg-[conic-gradient(#ebebeb_25%,#fff_0_50%,#ebebeb_0_75%,#fff_0)] bg-[length:8px_8px]">
        {layer.thumbnailUrl && (
          <img
            alt=""
            src={layer.thumbnailUrl}
            className="h-full w-full object-contain"
            style={{ filter: `url(#${THUMBNAIL_INK_FILTER})` }}
          />
        )}
      </span>
      {kind && (
        <span role="img" aria-label={kind.label} title={kind.label} className="text-neutral-500">
          <Icon name={kind.icon} />
        </span>
      )}
      {editing ? (
        <NameField
          layer={layer}
          onDone={(typed) => {
            setEditing(false);
            const name = renamedTo(typed, layer.name);
            if (name !== layer.name) actions.rename(layer.id, name);
          }}
        />
      ) : (
        <span
          title={layer.name}
          className={`min-w-0 flex-1 truncate ${layer.visible ? '' : 'text-neutral-400'}`}
          onDoubleClick={(event) => {
            event.stopPropagation();
            if (!layer.isReference) setEditing(true);
          }}
        >
          {layer.name}
        </span>
      )}
      {!layer.isBackground && (
        <button
          type="button"
          aria-label="Delete layer"
          title="Delete layer"
          className="shrink-0 rounded p-0.5 text-neutral-500 hover:text-red-600"
          onClick={(event) => {
            event.stopPropagation();
            actions.remove(layer.id);
          }}
        >
          <Icon name="fi-rr-trash" />
        </button>
      )}
    </li>
  );
}
