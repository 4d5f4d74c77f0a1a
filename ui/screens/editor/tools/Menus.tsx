// The small menus of the tool column: selection mode, shape type, and the utility menu with its
// mirror submenu.
import { Icon } from '../../common/Icon';
import { MenuRow, PANEL_CLASS } from './Popover';
import {
  MIRROR_MODES,
  SELECTION_MODES,
  SHAPE_TYPES,
  type DraggedShapeType,
  type MirrorMode,
  type SelectionMode,
} from './toolTable';
import type { ToolState } from './useToolState';

export const SELECTION_ICONS: Readonly<Record<SelectionMode, string>> = {
  rect: 'fi-rr-square-dashed',
  lasso: 'fi-rr-lasso',
};

export const SHAPE_ICONS: Readonly<Record<DraggedShapeType, string>> = {
  rect: 'fi-rr-square',
  ellipse: 'fi-rr-circle',
  line: 'fi-rr-minus',
  arrow: 'fi-rr-arrow-up-right',
  triangle: 'fi-rr-triangle',
  star: 'fi-rr-star',
  diamond: 'fi-rr-diamond',
  pentagon: 'fi-rr-rhombus',
};

export function SelectionModeMenu({
  mode,
  onChoose,
}: {
  mode: SelectionMode;
  onChoose: (mode: SelectionMode) => void;
}) {
  return (
    <div role="menu" aria-label="Selection mode" className={`${PANEL_CLASS} w-44`}>
      {SELECTION_MODES.map((entry) => (
        <MenuRow
          key={entry.id}
          label={entry.label}
          checked={mode === entry.id}
          icon={<Icon name={SELECTION_ICONS[entry.id]} />}
          onChoose={() => onChoose(entry.id)}
        />
      ))}
    </div>
  );
}

export function ShapesMenu({ tools, onChosen }: { tools: ToolState; onChosen: () => void }) {
  return (
    <div role="menu" aria-label="Shape type" className={`${PANEL_CLASS} w-40`}>
      {SHAPE_TYPES.map((entry) => (
        <MenuRow
          key={entry.id}
          label={entry.label}
          checked={tools.shapeType === entry.id}
          icon={<Icon name={SHAPE_ICONS[entry.id]} />}
          onChoose={() => {
            if (tools.chooseShapeType(entry.id)) onChosen();
          }}
        />
      ))}
    </div>
  );
}

export function UtilityMenu({
  tools,
  mirrorOpen,
  onToggleMirror,
  onChooseMirror,
  onLiquify,
  onPath,
}: {
  tools: ToolState;
  mirrorOpen: boolean;
  onToggleMirror: () => void;
  onChooseMirror: (mode: MirrorMode) => void;
  onLiquify: () => void;
  onPath: () => void;
}) {
  return (
    <div role="menu" aria-label="Utility" className={`${PANEL_CLASS} w-44`}>
      <div className="relative">
        <MenuRow
          label="Mirror"
          icon={<Icon name="fi-rr-reflect" />}
          trailing={<Icon name="fi-rr-angle-small-right" className="text-neutral-400" />}
          onChoose={onToggleMirror}
        />
        {mirrorOpen && (
          <div role="menu" aria-label="Mirror" className={`${PANEL_CLASS} -top-2 w-36`}>
            {MIRROR_MODES.map((entry) => (
              <MenuRow
                key={entry.id}
                label={entry.label}
                checked={tools.mirrorMode === entry.id}
                onChoose={() => onChooseMirror(entry.id)}
              />
            ))}
          </div>
        )}
      </div>
      <MenuRow
        label="Liquify"
        checked={tools.liquifyOn}
        icon={<Icon name="fi-rr-water" />}
        onChoose={onLiquify}
      />
      <MenuRow
        label="Path"
        checked={tools.pathMode}
        icon={<Icon name="fi-rr-vector-alt" />}
        onChoose={onPath}
      />
    </div>
  );
}
