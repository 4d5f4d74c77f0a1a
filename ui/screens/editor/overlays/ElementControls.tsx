// The floating bar's contents for a selected shape, text or marquee.
import type { LayerInfo, ShapeRecord, SketchEngine, TextRecord } from '../../../engine';
import {
  AspectLockButton,
  ColorOpacityControl,
  DeleteButton,
  Divider,
  FillToggle,
  LineWidthSlider,
  MirrorButtons,
  TextStyleControls,
  type OverlayFont,
} from './BarControls';
import { hexToRecordColor, recordColorToHex } from './colors';
import { canFill } from './shapeGeometry';
import type { ToolOperations } from './toolOperations';

function removeLayer(engine: SketchEngine, layerId: string) {
  if (engine.layers.length > 1) engine.removeLayer(layerId);
}

function LayerColor(props: {
  engine: SketchEngine;
  layer: LayerInfo;
  color: string;
  setColor: (color: string) => void;
}) {
  const { engine, layer } = props;
  return (
    <ColorOpacityControl
      color={recordColorToHex(props.color)}
      opacity={layer.opacity}
      onColorInput={(hex) => {
        const color = hexToRecordColor(hex);
        if (color) props.setColor(color);
      }}
      onColorCommit={() => engine.commitVectorTransform()}
      onOpacityInput={(value) => engine.setLayerOpacity(layer.id, value, true)}
      onOpacityCommit={() => engine.commitVectorTransform()}
    />
  );
}

export interface AspectLock {
  locked: boolean;
  toggle: () => void;
}

export function ShapeControls(props: {
  engine: SketchEngine;
  ops: ToolOperations;
  layer: LayerInfo;
  shape: ShapeRecord;
  narrow: boolean;
  aspect: AspectLock;
}) {
  const { engine, ops, layer, shape } = props;
  const id = layer.id;
  return (
    <>
      <LayerColor
        engine={engine}
        layer={layer}
        color={shape.color}
        setColor={(color) => ops.updateShape(id, { color }, false)}
      />
      {canFill(shape.type) && (
        <FillToggle
          filled={shape.filled === true}
          onToggle={() => ops.updateShape(id, { filled: shape.filled !== true }, true)}
        />
      )}
      <LineWidthSlider
        width={shape.lineWidth}
        onInput={(lineWidth) => ops.updateShape(id, { lineWidth }, false)}
        onCommit={() => engine.commitVectorTransform()}
      />
      <Divider />
      <MirrorButtons
        onHorizontal={() => ops.mirrorSelection('horizontal')}
        onVertical={() => ops.mirrorSelection('vertical')}
      />
      {props.narrow && (
        <AspectLockButton locked={props.aspect.locked} onToggle={props.aspect.toggle} />
      )}
      <DeleteButton disabled={engine.layers.length <= 1} onDelete={() => removeLayer(engine, id)} />
    </>
  );
}

export interface TextControlsProps {
  engine: SketchEngine;
  ops: ToolOperations;
  layer: LayerInfo;
  text: TextRecord;
  fonts: readonly OverlayFont[];
  fontsLoading: boolean;
  /** Loads every font of the list (choosing a user font waits for it). */
  loadFonts: () => Promise<void>;
  /** Bold and italic also become the toolbar's values for new text. */
  onTextStyleChange?: (style: { bold: boolean; italic: boolean }) => void;
  onDeleted?: () => void;
}

export function TextControls(props: TextControlsProps) {
  const { engine, ops, layer, text } = props;
  const id = layer.id;
  const setStyle = (bold: boolean, italic: boolean) => {
    ops.updateText(id, { bold, italic }, true);
    props.onTextStyleChange?.({ bold, italic });
  };
  return (
    <>
      <LayerColor
        engine={engine}
        layer={layer}
        color={text.color}
        setColor={(color) => ops.updateText(id, { color }, false)}
      />
      <Divider />
      <TextStyleControls
        bold={text.bold}
        italic={text.italic}
        userFontId={text.userFontId ?? null}
        fonts={props.fonts}
        fontsLoading={props.fontsLoading}
        onBold={() => setStyle(!text.bold, text.italic)}
        onItalic={() => setStyle(text.bold, !text.italic)}
        onFont={(fontId) => {
          if (fontId === null) {
            ops.updateText(id, { userFontId: null }, true);
            return;
          }
          void props
            .loadFonts()
            .catch(() => undefined)
            .then(() => ops.updateText(id, { userFontId: fontId }, true));
        }}
      />
      <DeleteButton
        disabled={engine.layers.length <= 1}
        onDelete={() => {
          removeLayer(engine, id);
          props.onDeleted?.();
        }}
      />
    </>
  );
}

export function MarqueeControls(props: {
  ops: ToolOperations;
  narrow: boolean;
  aspect: AspectLock;
}) {
  const { ops } = props;
  return (
    <>
      <MirrorButtons
        onHorizontal={() => ops.mirrorSelection('horizontal')}
        onVertical={() => ops.mirrorSelection('vertical')}
      />
      {props.narrow && (
        <>
          <AspectLockButton locked={props.aspect.locked} onToggle={props.aspect.toggle} />
          <DeleteButton onDelete={() => ops.deleteMarquee()} />
        </>
      )}
    </>
  );
}
