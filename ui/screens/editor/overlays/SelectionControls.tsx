// The transform box over whatever is selected, wired to the engine, with its floating bar.
import { useRef, useState } from 'react';
import type { SketchEngine, TextMeasure, TextRecord } from '../../../engine';
import {
  MarqueeControls,
  ShapeControls,
  TextControls,
  type TextControlsProps,
} from './ElementControls';
import { resizeTextFromCorner } from './textResize';
import { measureTextBounds, type ToolOperations } from './toolOperations';
import { TransformBox, type TransformUpdateInfo } from './TransformBox';
import { cornerRadiusOf, type TransformTarget } from './transformTarget';
import type { CornerHandle, TransformBoxValue } from './transformMath';

export interface SelectionControlsProps {
  engine: SketchEngine;
  ops: ToolOperations;
  target: TransformTarget;
  zoom: number;
  narrow: boolean;
  /** The corner radius the user set last (new shapes get it). */
  onCornerRadiusChange?: (radius: number) => void;
  /**
   * Open the text editor on a text layer: all text selected for a double-click on its box, the
   * caret at the end for a press without a drag.
   */
  onEditText: (layerId: string, caret: 'all' | 'end') => void;
  text: Pick<TextControlsProps, 'fonts' | 'fontsLoading' | 'loadFonts' | 'onTextStyleChange'>;
}

const LABELS: Record<TransformTarget['kind'], string> = {
  marquee: 'Selection',
  shape: 'Shape',
  text: 'Text',
  reference: 'Reference image',
};

export function SelectionControls(props: SelectionControlsProps) {
  const { engine, ops, target, zoom, narrow } = props;
  const [aspectLocked, setAspectLocked] = useState(false);
  const aspect = { locked: aspectLocked, toggle: () => setAspectLocked((v) => !v) };
  const startText = useRef<{ record: TextRecord; measure: TextMeasure | null } | null>(null);

  const start = () => {
    if (target.kind === 'text') {
      startText.current = { record: target.text, measure: ops.measureTextLayer(target.layer.id) };
    }
    if (target.kind === 'reference') engine.beginReferenceTransform(target.layer.id);
  };

  const update = (box: TransformBoxValue, info: TransformUpdateInfo) => {
    switch (target.kind) {
      case 'marquee':
        ops.updateMarquee(box);
        return;
      case 'shape':
        ops.updateShape(
          target.layer.id,
          { x1: box.x1, y1: box.y1, x2: box.x2, y2: box.y2, rotation: box.rotation },
          false,
        );
        return;
      case 'reference':
        engine.updateReferencePlacement(target.layer.id, box);
        return;
      case 'text': {
        const record = startText.current?.record ?? target.text;
        const measure = startText.current?.measure ?? null;
        const begin = info.startShape;
        if (info.handleId === 'move') {
          const x = record.x + (box.x1 - begin.x1);
          const y = record.y + (box.y1 - begin.y1);
          ops.updateText(target.layer.id, { x, y }, false);
          return;
        }
        if (measure && ops.offers('resizeTextLayerFromCorner')) {
          const height = Math.abs(box.y2 - box.y1);
          const handle = info.handleId as CornerHandle;
          ops.resizeTextLayerFromCorner(target.layer.id, record.fontSize, measure, height, handle);
          return;
        }
        const next = resizeTextFromCorner(
          record,
          record.fontSize,
          begin,
          box,
          info.handleId as CornerHandle,
          (r) => measureTextBounds(engine, r),
        );
        ops.updateText(target.layer.id, next, false);
      }
    }
  };

  const end = () => {
    startText.current = null;
    if (target.kind === 'marquee') ops.commitMarqueeTransform();
    else if (target.kind === 'reference') engine.commitReferenceTransform();
    else engine.commitVectorTransform();
  };

  let controls = null;
  if (target.kind === 'shape') {
    controls = (
      <ShapeControls
        engine={engine}
        ops={ops}
        layer={target.layer}
        shape={target.shape}
        narrow={narrow}
        aspect={aspect}
      />
    );
  } else if (target.kind === 'text') {
    controls = (
      <TextControls
        engine={engine}
        ops={ops}
        layer={target.layer}
        text={target.text}
        {...props.text}
      />
    );
  } else if (target.kind === 'marquee') {
    controls = <MarqueeControls ops={ops} narrow={narrow} aspect={aspect} />;
  }

  const shape = target.kind === 'shape' ? target.shape : null;
  const radius = cornerRadiusOf(target);
  return (
    <TransformBox
      label={LABELS[target.kind]}
      box={target.box}
      zoom={zoom}
      canvasWidth={engine.width}
      canvasHeight={engine.height}
      snapTargets={() => ops.snapTargets(target.kind === 'marquee' ? null : target.layer.id)}
      outline={target.kind === 'marquee' ? target.outline : null}
      outlineRadius={radius?.value ?? 0}
      cornersOnly={target.kind === 'text'}
      hideRotation={target.kind === 'reference'}
      strokeOutset={shape ? shape.lineWidth / 2 : 0}
      aspectLocked={narrow && aspectLocked}
      narrow={narrow}
      cornerRadius={radius}
      onUpdate={update}
      onCornerRadius={(value) => {
        if (target.kind !== 'shape') return;
        ops.updateShape(target.layer.id, { cornerRadius: value }, false);
        props.onCornerRadiusChange?.(value);
      }}
      onInteractionStart={start}
      onInteractionEnd={end}
      onDoubleClick={() => {
        if (target.kind === 'text') props.onEditText(target.layer.id, 'all');
      }}
      onTap={() => {
        if (target.kind === 'text') props.onEditText(target.layer.id, 'end');
      }}
      controls={controls}
    />
  );
}
