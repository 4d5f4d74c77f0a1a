// The in-place editor of a text layer: a text area over the canvas in the text's own font, size
// and colour. Enter commits, Shift+Enter breaks the line, Escape restores the previous content.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { LayerInfo, SketchEngine, TextRecord } from '../../../engine';
import { ControlBarFrame } from './ControlBarFrame';
import {
  TEXT_EDITOR_FRAME,
  TEXT_EDITOR_PLACEHOLDER,
  textEditorBarAnchor,
  textEditorBox,
  textEditorKey,
  withinGrace,
} from './textEditing';
import { measureTextBounds, textFamily, type ToolOperations } from './toolOperations';

export interface TextEditorOverlayProps {
  engine: SketchEngine;
  ops: ToolOperations;
  layer: LayerInfo;
  text: TextRecord;
  zoom: number;
  /** Select all text on opening, or put the caret at the end. */
  caret: 'all' | 'end';
  /** What Escape puts back. */
  previousContent: string;
  /** The editor closed (committed, cancelled or its layer removed). */
  onClose: () => void;
  /** The text's control bar, shown under the text while editing. */
  controls?: ReactNode;
}

/** The placeholder's width in the text's font, in document pixels. */
function placeholderWidth(engine: SketchEngine, text: TextRecord): number {
  const bounds = measureTextBounds(engine, text, TEXT_EDITOR_PLACEHOLDER);
  return bounds.x2 - bounds.x1;
}

export function TextEditorOverlay(props: TextEditorOverlayProps) {
  const { engine, ops, layer, text, zoom } = props;
  const previous = props.previousContent;
  const [value, setValue] = useState(text.content);
  const area = useRef<HTMLTextAreaElement>(null);
  const container = useRef<HTMLDivElement>(null);
  const openedAt = useRef(0);
  const closed = useRef(false);
  const latest = useRef({ value, onClose: props.onClose });
  useEffect(() => {
    latest.current = { value, onClose: props.onClose };
  });

  const commit = useCallback(() => {
    if (closed.current) return;
    closed.current = true;
    ops.commitTextEdit(layer.id, latest.current.value);
    latest.current.onClose();
  }, [ops, layer.id]);

  const cancel = useCallback(() => {
    if (closed.current) return;
    closed.current = true;
    ops.cancelTextEdit(layer.id, previous);
    latest.current.onClose();
  }, [ops, layer.id, previous]);

  useLayoutEffect(() => {
    const element = area.current;
    if (!element) return;
    openedAt.current = performance.now();
    element.focus();
    if (props.caret === 'all') element.select();
    else element.setSelectionRange(element.value.length, element.value.length);
    // Only on opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // A press outside the editor and its bar commits, once the grace period is over. Within it,
  // the press keeps the focus here: the press that opened the editor must not take it away.
  useEffect(() => {
    const outside = (event: Event) =>
      !container.current?.contains(event.target as Node) &&
      !(event.target instanceof Element && event.target.closest('[data-text-editor]'));
    const pressed = (event: PointerEvent) => {
      if (!outside(event) || withinGrace(openedAt.current, performance.now())) return;
      commit();
    };
    const keepFocus = (event: MouseEvent) => {
      if (outside(event) && withinGrace(openedAt.current, performance.now())) {
        event.preventDefault();
      }
    };
    document.addEventListener('pointerdown', pressed, true);
    document.addEventListener('mousedown', keepFocus, true);
    return () => {
      document.removeEventListener('pointerdown', pressed, true);
      document.removeEventListener('mousedown', keepFocus, true);
    };
  }, [commit]);

  const bounds = measureTextBounds(engine, text, value);
  const lines = value.split('\n').length;
  const box = textEditorBox({
    x: text.x,
    top: bounds.y1,
    textWidth: bounds.x2 - bounds.x1,
    placeholderWidth: value === '' ? placeholderWidth(engine, text) : 0,
    empty: value === '',
    lines,
    fontSize: text.fontSize,
    zoom,
  });
  const bar = textEditorBarAnchor(box);
  return (
    <div ref={container} data-text-editor="" className="contents">
      <textarea
        ref={area}
        aria-label="Text"
        placeholder={TEXT_EDITOR_PLACEHOLDER}
        rows={Math.max(1, lines)}
        spellCheck={false}
        className="pointer-events-auto absolute m-0 block resize-none overflow-hidden outline-none"
        style={{
          ...box,
          fontSize: text.fontSize * zoom,
          fontFamily: textFamily(text),
          fontWeight: text.bold ? 700 : 400,
          fontStyle: text.italic ? 'italic' : 'normal',
          color: text.color,
          opacity: layer.opacity / 100,
          lineHeight: TEXT_EDITOR_FRAME.lineHeight,
          padding: TEXT_EDITOR_FRAME.padding,
          border: `${TEXT_EDITOR_FRAME.border}px solid #3b82f6`,
          borderRadius: 4,
          background: 'rgba(255,255,255,0.98)',
          whiteSpace: 'pre',
        }}
        value={value}
        onChange={(event) => setValue(event.currentTarget.value)}
        onKeyDown={(event) => {
          event.stopPropagation();
          const action = textEditorKey(event.key, event.shiftKey, event.nativeEvent.isComposing);
          if (action === 'commit') {
            event.preventDefault();
            commit();
          } else if (action === 'cancel') {
            event.preventDefault();
            cancel();
          }
        }}
        onKeyUp={(event) => event.stopPropagation()}
        onDoubleClick={(event) => {
          // The second click of a double-click on the text's box lands here once its first
          // click has opened the editor: a double-click opens with all text selected.
          if (withinGrace(openedAt.current, performance.now())) event.currentTarget.select();
        }}
        onBlur={(event) => {
          const next = event.relatedTarget;
          if (next instanceof Node && container.current?.contains(next)) return;
          if (withinGrace(openedAt.current, performance.now())) return;
          commit();
        }}
      />
      {props.controls && (
        <ControlBarFrame centreX={bar.centreX} top={bar.top} above={bar.above}>
          {props.controls}
        </ControlBarFrame>
      )}
    </div>
  );
}
