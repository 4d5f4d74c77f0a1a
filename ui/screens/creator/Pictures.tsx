// The small pictures of the creator: a stamp preview (black on white) and a grain preview.
import type { ReactNode } from 'react';
import type { BrushDefinition } from '../../engine/brushTypes';
import type { GrainPicture, StampPicture } from './creatorImages';

function PictureBox(props: {
  size: number;
  label: string;
  className?: string;
  children: ReactNode;
}) {
  return (
    <svg
      role="img"
      aria-label={props.label}
      width={props.size}
      height={props.size}
      viewBox={`0 0 ${props.size} ${props.size}`}
      className={`shrink-0 rounded-lg border border-neutral-200 ${props.className ?? ''}`}
    >
      {props.children}
    </svg>
  );
}

export function StampPreview(props: {
  size: number;
  tipShape: string;
  stamp: StampPicture | null;
  label: string;
}) {
  const { size } = props;
  const side = size * 0.55;
  const offset = (size - side) / 2;
  let shape;
  if (props.tipShape === 'image' && props.stamp) {
    // Only the stamp's alpha shapes a dab, so it is shown as black.
    shape = (
      <>
        <filter id="stamp-alpha-only">
          <feColorMatrix type="matrix" values="0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0" />
        </filter>
        <image
          href={props.stamp.image}
          x={offset}
          y={offset}
          width={side}
          height={side}
          filter="url(#stamp-alpha-only)"
        />
      </>
    );
  } else if (props.tipShape === 'square') {
    shape = <rect x={offset} y={offset} width={side} height={side} fill="#000" />;
  } else if (props.tipShape === 'flat') {
    const w = side * 1.5;
    const h = side * 0.4;
    shape = <rect x={(size - w) / 2} y={(size - h) / 2} width={w} height={h} fill="#000" />;
  } else {
    shape = <circle cx={size / 2} cy={size / 2} r={side / 2} fill="#000" />;
  }
  return (
    <PictureBox size={size} label={props.label} className="bg-white">
      <rect width={size} height={size} fill="#fff" />
      {shape}
    </PictureBox>
  );
}

export function GrainPreview(props: {
  size: number;
  definition: BrushDefinition;
  grain: GrainPicture | null;
  label: string;
}) {
  const { size, definition: d } = props;
  const box = { width: size, height: size };
  if (props.grain) {
    const filter = `brightness(${1 + d.grainBrightness / 100}) contrast(${1 + d.grainContrast / 100}) invert(${d.grainInvert ? 1 : 0})`;
    return (
      <img
        src={props.grain.photo}
        alt={props.label}
        style={{ ...box, filter }}
        className="shrink-0 rounded-lg border border-neutral-200 object-cover"
      />
    );
  }
  if (d.texture === 'smooth') {
    return (
      <div
        role="img"
        aria-label={props.label}
        style={box}
        className="flex shrink-0 items-center justify-center rounded-lg border border-neutral-200 bg-neutral-100"
      >
        <div className="h-1/2 w-1/2 rounded bg-neutral-400" />
      </div>
    );
  }
  const noise = Math.min(1, Math.max(0, d.textureAmount / 100));
  return (
    <PictureBox size={size} label={props.label}>
      <defs>
        <radialGradient id="grain-blob">
          <stop offset="0%" stopColor="#222" />
          <stop offset="100%" stopColor="#eee" />
        </radialGradient>
        <filter id="grain-noise">
          <feTurbulence type="fractalNoise" baseFrequency="0.9" numOctaves={2} />
          <feColorMatrix type="saturate" values="0" />
        </filter>
      </defs>
      <rect width={size} height={size} fill="url(#grain-blob)" />
      <rect width={size} height={size} filter="url(#grain-noise)" opacity={noise} />
    </PictureBox>
  );
}
