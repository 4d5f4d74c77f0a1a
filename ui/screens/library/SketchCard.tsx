import { useState } from 'react';
import { isLocalEntry, type SketchSummary } from '../../cloud/sketchLibrary';
import { StorageBadge } from '../common/Badges';
import { Icon } from '../common/Icon';
import { Spinner } from './Modal';

interface SketchCardProps {
  sketch: SketchSummary;
  selectMode: boolean;
  selected: boolean;
  duplicating: boolean;
  onClick: () => void;
  onRename: (title: string) => void;
  onDuplicate: () => void;
  onDelete: () => void;
}

const SMALL_BUTTON =
  'inline-flex items-center justify-center rounded-md p-1 text-neutral-500 hover:bg-neutral-100 hover:text-neutral-900 disabled:opacity-50';

function TitleEditor({ title, onDone }: { title: string; onDone: (title: string | null) => void }) {
  const [text, setText] = useState(title);
  return (
    <input
      aria-label="Sketch title"
      autoFocus
      className="w-full rounded border border-neutral-300 px-1 text-sm"
      value={text}
      onFocus={(event) => event.target.select()}
      onClick={(event) => event.stopPropagation()}
      onChange={(event) => setText(event.target.value)}
      onBlur={() => onDone(text)}
      onKeyDown={(event) => {
        if (event.key === 'Enter') onDone(text);
        if (event.key === 'Escape') onDone(null);
      }}
    />
  );
}

function Tick() {
  return (
    <svg viewBox="0 0 12 12" aria-hidden="true" className="h-3 w-3" data-testid="picked-tick">
      <path
        d="M2.5 6.5 5 9l4.5-5.5"
        fill="none"
        stroke="currentColor"
        strokeWidth="2"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}

/** One sketch of the grid. */
export function SketchCard(props: SketchCardProps) {
  const { sketch, selectMode, selected } = props;
  const [editing, setEditing] = useState(false);
  const [thumbnailFailed, setThumbnailFailed] = useState(false);
  const local = isLocalEntry(sketch);
  const date = new Date(sketch.updated_at).toLocaleDateString();

  const finishRename = (text: string | null) => {
    setEditing(false);
    if (text === null) return;
    const title = text.trim() || 'Untitled sketch';
    if (title !== sketch.title) props.onRename(title);
  };

  return (
    <article
      data-testid="sketch-card"
      aria-label={sketch.title}
      tabIndex={0}
      className={`group cursor-pointer overflow-hidden rounded-xl border bg-white outline-none focus-visible:ring-2 focus-visible:ring-neutral-500 ${
        selected ? 'border-neutral-900 ring-2 ring-neutral-900' : 'border-neutral-200'
      }`}
      onClick={() => {
        if (!editing) props.onClick();
      }}
      onKeyDown={(event) => {
        // Keys on the card's own buttons and title field are theirs.
        if (event.target !== event.currentTarget) return;
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          props.onClick();
        }
      }}
    >
      <div className="relative aspect-[4/3] overflow-hidden bg-neutral-100">
        {sketch.thumbnail && !thumbnailFailed && (
          <img
            src={sketch.thumbnail}
            alt=""
            className="h-full w-full object-cover transition-transform group-hover:scale-105"
            onError={() => setThumbnailFailed(true)}
          />
        )}
        <div className="absolute top-2 left-2">
          {selectMode ? (
            <span
              role="checkbox"
              aria-checked={selected}
              aria-label={`Select ${sketch.title}`}
              className={`flex h-5 w-5 items-center justify-center rounded border-2 border-neutral-900 ${
                selected ? 'bg-neutral-900 text-white' : 'bg-white'
              }`}
            >
              {selected && <Tick />}
            </span>
          ) : (
            <StorageBadge storage={local ? 'computer' : 'account'} />
          )}
        </div>
      </div>
      <div className="flex items-start gap-2 p-3">
        <div className="min-w-0 flex-1">
          {/* One height with or without the rename button, so select mode moves nothing. */}
          <div className="flex h-6 items-center gap-1">
            {editing ? (
              <TitleEditor title={sketch.title} onDone={finishRename} />
            ) : (
              <>
                <h3 className="truncate text-sm font-medium" data-testid="sketch-title">
                  {sketch.title}
                </h3>
                {!selectMode && (
                  <button
                    type="button"
                    aria-label="Rename sketch"
                    className={SMALL_BUTTON}
                    onClick={(event) => {
                      event.stopPropagation();
                      setEditing(true);
                    }}
                  >
                    <Icon name="fi-rr-pencil" />
                  </button>
                )}
              </>
            )}
          </div>
          <p className="text-xs text-neutral-500">
            {sketch.width} × {sketch.height} · {date}
          </p>
        </div>
        {!selectMode && (
          <div className="flex gap-1">
            <button
              type="button"
              aria-label="Duplicate sketch"
              className={SMALL_BUTTON}
              disabled={props.duplicating}
              onClick={(event) => {
                event.stopPropagation();
                props.onDuplicate();
              }}
            >
              {props.duplicating ? <Spinner /> : <Icon name="fi-rr-copy" />}
            </button>
            <button
              type="button"
              aria-label="Delete sketch"
              className={SMALL_BUTTON}
              onClick={(event) => {
                event.stopPropagation();
                props.onDelete();
              }}
            >
              <Icon name="fi-rr-trash" />
            </button>
          </div>
        )}
      </div>
    </article>
  );
}
