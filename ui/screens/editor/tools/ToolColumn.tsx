// The tool column at the editor's left: tools, their menus and panels, colours and the sliders.
import { useState } from 'react';
import type { Tool } from '../../../engine';
import { BrushPanel } from './BrushPanel';
import type { ToolBrush } from './brushPush';
import { ColourControls } from './ColourControls';
import { LiquifyPanel } from './LiquifyPanel';
import { SELECTION_ICONS, SelectionModeMenu, ShapeIcon, ShapesMenu, UtilityMenu } from './Menus';
import { ItemWithPanel } from './Popover';
import { COMPACT_BELOW_HEIGHT, SliderStack, type SliderKey } from './SliderStack';
import { ToolButton } from './ToolButton';
import { isDrawingTool, TOOL_LABELS, type DrawingTool, type MirrorMode } from './toolTable';
import type { ToolState } from './useToolState';

export interface ToolColumnProps {
  tools: ToolState;
  brushes: readonly ToolBrush[];
  /** The canvas zoom, for the size bubble's dot. */
  zoom: number;
  windowHeight: number;
  onOpenBrushHub: () => void;
}

/** At most one menu, panel or compact slider popover is open at a time. */
type OpenPanel =
  | { kind: 'selection' }
  | { kind: 'brush'; tool: DrawingTool }
  | { kind: 'shapes' }
  | { kind: 'utility'; mirror: boolean }
  | { kind: 'colour'; tool: Tool }
  | { kind: 'slider'; key: SliderKey };

const DRAWING_ICONS: Readonly<Record<DrawingTool, string>> = {
  pen: 'fi-rr-pen-nib',
  pencil: 'fi-rr-pencil',
  brush: 'fi-rr-paint-brush',
};

const SIMPLE_TOOLS: readonly { tool: Tool; icon: string }[] = [
  { tool: 'eraser', icon: 'fi-rr-eraser' },
  { tool: 'fill', icon: 'fi-rr-fill' },
  { tool: 'text', icon: 'fi-rr-text' },
];

export function ToolColumn({
  tools,
  brushes,
  zoom,
  windowHeight,
  onOpenBrushHub,
}: ToolColumnProps) {
  const [open, setOpen] = useState<OpenPanel | null>(null);
  const [liquifyPanelOpen, setLiquifyPanelOpen] = useState(false);
  const close = () => setOpen(null);
  const closeIf = (shown: boolean) => (shown ? close : null);

  // The brush panel belongs to the drawing tool it was opened under; choosing another tool (by a
  // key, or the switch to select when a text layer becomes active) hides it.
  const brushPanelShown =
    open?.kind === 'brush' && isDrawingTool(tools.tool) && open.tool === tools.tool;
  const shapesShown = open?.kind === 'shapes' && tools.tool === 'shape';
  const selectionShown = open?.kind === 'selection' && tools.tool === 'select';
  const pickerShown = open?.kind === 'colour' && open.tool === tools.tool;
  const drawingTool: DrawingTool = isDrawingTool(tools.tool) ? tools.tool : tools.lastDrawingTool;

  const onSelect = () => {
    if (tools.tool === 'select') setOpen(selectionShown ? null : { kind: 'selection' });
    else if (tools.chooseTool('select')) close();
  };
  const onDrawing = () => {
    if (isDrawingTool(tools.tool)) {
      setOpen(brushPanelShown ? null : { kind: 'brush', tool: tools.tool });
    } else if (tools.chooseLastDrawingTool()) close();
  };
  const onShapes = () => {
    if (!tools.chooseTool('shape')) return;
    setOpen(shapesShown ? null : { kind: 'shapes' });
  };
  const onChooseMirror = (mode: MirrorMode) => {
    tools.chooseMirror(mode);
    close();
  };
  const onLiquify = () => {
    close();
    if (tools.liquifyOn && !liquifyPanelOpen) {
      setLiquifyPanelOpen(true);
      return;
    }
    tools.setLiquifyOn(!tools.liquifyOn);
    setLiquifyPanelOpen(!tools.liquifyOn);
  };
  const onPath = () => {
    close();
    tools.setPathMode(!tools.pathMode);
  };
  const utilityOpen = open?.kind === 'utility';
  const compact = windowHeight < COMPACT_BELOW_HEIGHT;

  return (
    <nav
      aria-label="Tools"
      data-editor-chrome=""
      className="relative flex w-12 flex-col items-center gap-1 rounded-2xl border border-neutral-200 bg-white py-2 text-neutral-900 shadow-sm"
    >
      <ItemWithPanel
        onDismiss={closeIf(selectionShown)}
        item={
          <ToolButton
            label={TOOL_LABELS.select}
            icon={SELECTION_ICONS[tools.selectionMode]}
            active={tools.tool === 'select'}
            expanded={selectionShown}
            onClick={onSelect}
          />
        }
        panel={
          selectionShown && (
            <SelectionModeMenu
              mode={tools.selectionMode}
              onChoose={(mode) => {
                tools.setSelectionMode(mode);
                close();
              }}
            />
          )
        }
      />
      <ItemWithPanel
        onDismiss={closeIf(brushPanelShown)}
        item={
          <ToolButton
            label={TOOL_LABELS[drawingTool]}
            icon={DRAWING_ICONS[drawingTool]}
            active={isDrawingTool(tools.tool)}
            disabled={tools.isToolDisabled(drawingTool)}
            expanded={brushPanelShown}
            onClick={onDrawing}
          />
        }
        panel={
          brushPanelShown && (
            <BrushPanel tools={tools} brushes={brushes} onOpenBrushHub={onOpenBrushHub} />
          )
        }
      />
      {SIMPLE_TOOLS.map(({ tool, icon }) => (
        <ToolButton
          key={tool}
          label={TOOL_LABELS[tool]}
          icon={icon}
          active={tools.tool === tool}
          disabled={tools.isToolDisabled(tool)}
          onClick={() => {
            if (tools.chooseTool(tool)) close();
          }}
        />
      ))}
      <ItemWithPanel
        onDismiss={closeIf(shapesShown)}
        item={
          <ToolButton
            label={TOOL_LABELS.shape}
            icon={<ShapeIcon type={tools.shapeType} />}
            active={tools.tool === 'shape'}
            disabled={tools.isToolDisabled('shape')}
            expanded={shapesShown}
            onClick={onShapes}
          />
        }
        panel={shapesShown && <ShapesMenu tools={tools} onChosen={close} />}
      />
      <ItemWithPanel
        onDismiss={closeIf(utilityOpen)}
        item={
          <ToolButton
            label="Utility"
            icon="fi-rr-magic-wand"
            active={tools.mirrorMode !== null || tools.liquifyOn || tools.pathMode}
            expanded={utilityOpen}
            onClick={() => setOpen(utilityOpen ? null : { kind: 'utility', mirror: false })}
          />
        }
        panel={
          utilityOpen && (
            <UtilityMenu
              tools={tools}
              mirrorOpen={open.mirror}
              onToggleMirror={() => setOpen({ kind: 'utility', mirror: !open.mirror })}
              onChooseMirror={onChooseMirror}
              onLiquify={onLiquify}
              onPath={onPath}
            />
          )
        }
      />
      {tools.liquifyOn && liquifyPanelOpen && (
        <LiquifyPanel tools={tools} onClose={() => setLiquifyPanelOpen(false)} />
      )}
      <div className="my-1 h-px w-8 bg-neutral-200" />
      {tools.tool !== 'eraser' && (
        <ColourControls
          tools={tools}
          pickerOpen={pickerShown}
          onTogglePicker={() => setOpen(pickerShown ? null : { kind: 'colour', tool: tools.tool })}
          onClosePicker={close}
        />
      )}
      <div className="mt-2">
        <SliderStack
          tools={tools}
          zoom={zoom}
          compact={compact}
          openSlider={open?.kind === 'slider' ? open.key : null}
          onOpenSlider={(key) => setOpen(key ? { kind: 'slider', key } : null)}
        />
      </div>
    </nav>
  );
}
