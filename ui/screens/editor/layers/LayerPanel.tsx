// The layer panel at the editor's right: the stack top-most first, its row actions, reference
// images and the active layer's opacity.
import { useMemo, useRef, useState } from 'react';
import type { LayerInfo, SketchEngine } from '../../../engine';
import { HiddenImageInput } from '../../common/HiddenImageInput';
import { Icon } from '../../common/Icon';
import { LayerOpacity } from './LayerOpacity';
import { LayerRow, ThumbnailInkFilter, type LayerRowActions } from './LayerRow';
import {
  browserReaders,
  readReferenceFile,
  REFERENCE_MESSAGES,
  type ReferenceReaders,
} from './referenceImage';

/** What the panel reads of the engine's snapshot. */
export interface LayerViewSnapshot {
  /** Bottom first. */
  layers: readonly LayerInfo[];
  activeLayerId: string;
  activeLayer: LayerInfo | null;
}

export interface LayerPanelProps {
  engine: SketchEngine | null;
  view: LayerViewSnapshot;
  /** How picked files are read; the browser's readers by default. */
  readers?: ReferenceReaders;
}

function rowActions(engine: SketchEngine): LayerRowActions {
  return {
    activate: (id) => engine.setActiveLayer(id),
    toggleVisibility: (id) => engine.toggleLayerVisibility(id),
    rename: (id, name) => engine.renameLayer(id, name),
    remove: (id) => engine.removeLayer(id),
    reorder: (dragged, target) => engine.reorderLayer(dragged, target),
  };
}

const headerButton =
  'flex h-7 w-7 items-center justify-center rounded-lg text-neutral-700 hover:bg-neutral-100 disabled:opacity-40';

function HeaderButton(props: {
  label: string;
  icon: string;
  disabled: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      aria-label={props.label}
      title={props.label}
      className={headerButton}
      disabled={props.disabled}
      onClick={props.onClick}
    >
      <Icon name={props.icon} />
    </button>
  );
}

export function LayerPanel({ engine, view, readers = browserReaders }: LayerPanelProps) {
  const picker = useRef<HTMLInputElement>(null);
  const [message, setMessage] = useState<string | null>(null);
  const actions = useMemo(() => (engine ? rowActions(engine) : null), [engine]);
  const topFirst = useMemo(() => [...view.layers].reverse(), [view.layers]);

  const addReference = async (file: File) => {
    if (!engine) return;
    const read = await readReferenceFile(file, readers);
    if ('error' in read) {
      setMessage(read.error);
      return;
    }
    try {
      await engine.addReference(read.image);
      setMessage(null);
    } catch {
      setMessage(REFERENCE_MESSAGES.undecodable);
    }
  };

  return (
    <aside
      aria-label="Layers"
      data-editor-chrome=""
      className="flex w-56 flex-col gap-2 rounded-2xl border border-neutral-200 bg-white p-2 text-neutral-900 shadow-sm"
    >
      <ThumbnailInkFilter />
      <div className="flex items-center justify-between px-1">
        <h2 className="text-sm font-semibold">Layers</h2>
        <div className="flex gap-0.5">
          <HeaderButton
            label="Add reference image"
            icon="fi-rr-add-image"
            disabled={!engine}
            onClick={() => picker.current?.click()}
          />
          <HeaderButton
            label="Add layer"
            icon="fi-rr-plus"
            disabled={!engine}
            onClick={() => engine?.addLayer()}
          />
        </div>
        <HiddenImageInput
          ref={picker}
          testId="reference-file"
          onImage={(file) => void addReference(file)}
        />
      </div>
      <ul aria-label="Layer list" className="flex max-h-[50vh] flex-col gap-0.5 overflow-y-auto">
        {actions &&
          topFirst.map((layer) => (
            <LayerRow
              key={layer.id}
              layer={layer}
              active={layer.id === view.activeLayerId}
              actions={actions}
            />
          ))}
      </ul>
      {engine && view.activeLayer && <LayerOpacity engine={engine} layer={view.activeLayer} />}
      {message && (
        <p role="alert" className="px-1 text-xs text-red-600">
          {message}
        </p>
      )}
    </aside>
  );
}
