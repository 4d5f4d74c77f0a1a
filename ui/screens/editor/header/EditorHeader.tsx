import type { ReactNode } from 'react';
import { StorageBadge } from '../../common/Badges';
import type { SketchStorage } from '../../shell/launch';
import type { SaveControls } from '../save/useSaveController';
import { AutosaveButton } from './AutosaveButton';
import { IconButton } from './HeaderParts';
import { HistoryButtons } from './HistoryButtons';
import { MoreMenu } from './MoreMenu';
import { SaveButton, SaveErrorText } from './SaveButton';
import { StabilizeControl } from './StabilizeControl';
import { TitleField } from './TitleField';
import { ZoomControl } from './ZoomControl';

/** The parts of the save controller the header shows and drives. */
export type HeaderSave = Pick<
  SaveControls,
  | 'title'
  | 'setTitle'
  | 'autosave'
  | 'autosaveTip'
  | 'toggleAutosave'
  | 'dismissAutosaveTip'
  | 'saving'
  | 'status'
  | 'errorText'
  | 'unsaved'
  | 'save'
  | 'exportAs'
>;

export interface EditorHeaderProps {
  onBack: () => void;
  save: HeaderSave;
  storage: SketchStorage;
  /** A live-session guest: nothing is saved, so the save controls are off. */
  guest: boolean;
  /** The live-session controls, for cloud sketches; absent until they exist. */
  liveControls?: ReactNode;
  canUndo: boolean;
  canRedo: boolean;
  onUndo: () => void;
  onRedo: () => void;
  onClearAll: () => void;
  width: number;
  height: number;
  stabilize: number;
  onStabilizeChange: (amount: number) => void;
  showGrid: boolean;
  onShowGridChange: (show: boolean) => void;
  gridSize: number;
  onGridSizeChange: (size: number) => void;
  zoom: number;
  zoomLocked: boolean;
  onZoomChange: (scale: number) => void;
  onZoomLockedChange: (locked: boolean) => void;
  onZoomPopoverChange?: (open: boolean) => void;
  /** Opens the share dialog; the More menu has no "Share" row without it. */
  onShare?: () => void;
}

/**
 * The editor's header, left to right: back, title, storage badge, live controls, undo, redo,
 * clear; the canvas size in the middle; stabiliser, auto-save, save, More, the save error and
 * the zoom at the right. Marked as editor chrome, so presses on it leave canvas selections alone.
 */
export function EditorHeader(props: EditorHeaderProps) {
  const { save } = props;
  return (
    <header
      data-editor-chrome=""
      data-testid="editor-header"
      className="relative z-30 flex h-14 shrink-0 items-center gap-2 border-b border-neutral-200 bg-white px-3"
    >
      <div className="flex min-w-0 flex-1 items-center gap-1.5">
        <IconButton label="Back to library" icon="fi-rr-arrow-small-left" onClick={props.onBack} />
        <TitleField title={save.title} onChange={save.setTitle} />
        <StorageBadge storage={props.storage} />
        {props.storage === 'account' && props.liveControls}
        <div className="ml-1 h-5 border-l border-neutral-200" />
        <HistoryButtons
          canUndo={props.canUndo}
          canRedo={props.canRedo}
          onUndo={props.onUndo}
          onRedo={props.onRedo}
          onClearAll={props.onClearAll}
        />
      </div>
      <div className="shrink-0 text-xs text-neutral-500 tabular-nums" data-testid="canvas-size">
        {props.width} × {props.height}
      </div>
      <div className="flex min-w-0 flex-1 items-center justify-end gap-1.5">
        <StabilizeControl amount={props.stabilize} onChange={props.onStabilizeChange} />
        <AutosaveButton
          on={save.autosave}
          disabled={props.guest}
          tip={save.autosaveTip}
          onToggle={save.toggleAutosave}
          onDismissTip={save.dismissAutosaveTip}
        />
        <SaveButton
          saving={save.saving}
          status={save.status}
          unsaved={save.unsaved}
          disabled={props.guest}
          onSave={() => void save.save()}
        />
        <MoreMenu
          width={props.width}
          height={props.height}
          onExport={(format) => void save.exportAs(format)}
          onShare={props.onShare}
          showGrid={props.showGrid}
          onShowGridChange={props.onShowGridChange}
          gridSize={props.gridSize}
          onGridSizeChange={props.onGridSizeChange}
        />
        <SaveErrorText text={save.status === 'error' ? save.errorText : ''} />
        <ZoomControl
          zoom={props.zoom}
          locked={props.zoomLocked}
          onZoomChange={props.onZoomChange}
          onLockedChange={props.onZoomLockedChange}
          onPopoverChange={props.onZoomPopoverChange}
        />
      </div>
    </header>
  );
}
