// The small menus of the tool column: selection mode, shape type, and the utility menu with its
// mirror submenu.
import type { ShapeType } from '../../../engine';
import { Icon } from '../../common/Icon';
import { MenuRow, PANEL_CLASS } from './Popover';
import {
  MIRROR_MODES,
  SELECTION_MODES,
  SHAPE_TYPES,
  type MirrorMode,
  type SelectionMode,
} from './toolTable';
import type { ToolState } from './useToolState';

export const SELECTION_ICONS: Readonly<Record<SelectionMode, string>> = {
  rect: 'fi-rr-square-dashed',
  lasso: 'fi-rr-lasso',
};

/** Shape types by their glyph in the icon font; the pentagon is drawn (below). */
const SHAPE_GLYPHS: Readonly<Record<Exclude<ShapeType, 'pentagon'>, string>> = {
  rect: 'fi-rr-square',
  ellipse: 'fi-rr-circle',
  line: 'fi-rr-minus',
  arrow: 'fi-rr-arrow-up-right',
  triangle: 'fi-rr-triangle',
  star: 'fi-rr-star',
  diamond: 'fi-rr-rhombus',
  path: 'fi-rr-vector-alt',
};

/** The icon font has no pentagon: one drawn in the font's line weight stands in. */
function PentagonGlyph() {
  return (
    <svg
      aria-hidden="true"
      data-glyph="pentagon"
      viewBox="0 0 24 24"
      width="1em"
      height="1em"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinejoin="round"
    >
      <path d="M12 2.6 21.4 9.4 17.8 20.4H6.2L2.6 9.4Z" />
    </svg>
  );
}

/** The icon of a shape type (the pen path included). */
export function ShapeIcon({ type }: { type: ShapeType }) {
  return type === 'pentagon' ? <PentagonGlyph /> : <Icon name={SHAPE_GLYPHS[type]} />;
}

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
          icon={<ShapeIcon type={entry.id} />}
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
