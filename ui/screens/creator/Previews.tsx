// "Shape + Grain = Result" above the sections; the Result is redrawn at most once per frame.
import { useEffect, useMemo, useRef } from 'react';
import type { BrushCoreModule } from '../../engine/brushTypes';
import { FramePacer } from './framePacer';
import { GrainPreview, StampPreview } from './Pictures';
import { drawResultPreview, type PreviewInputs } from './resultPreview';
import type { Creator } from './useCreator';

function ResultPreview({
  core,
  inputs,
  box,
}: {
  core: BrushCoreModule;
  inputs: PreviewInputs;
  box: boolean;
}) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const pacer = useRef<FramePacer<PreviewInputs> | null>(null);
  useEffect(() => {
    const paced = new FramePacer<PreviewInputs>((value) => {
      if (canvas.current) drawResultPreview(core, canvas.current, value);
    });
    pacer.current = paced;
    return () => paced.stop();
  }, [core]);
  useEffect(() => pacer.current?.request(inputs), [inputs]);
  return (
    <canvas
      ref={canvas}
      role="img"
      aria-label="Result preview"
      data-testid="result-preview"
      className={`rounded-lg border border-neutral-200 bg-white ${box ? 'h-[72px] w-[72px]' : 'h-[72px] w-full min-w-0 flex-1 object-contain'}`}
    />
  );
}

export function Previews({ core, creator }: { core: BrushCoreModule; creator: Creator }) {
  const { definition: d, stamp, grain } = creator;
  const stampImage = stamp?.decoded ?? null;
  const grainImage = grain?.decoded ?? null;
  const inputs = useMemo<PreviewInputs>(
    () => ({ definition: d, stamp: stampImage, grain: grainImage }),
    [d, stampImage, grainImage],
  );
  const label = 'text-[11px] font-medium text-neutral-500';
  const sign = 'text-lg text-neutral-400';
  return (
    <div className="flex items-center gap-3" data-testid="creator-previews">
      <figure className="m-0 flex flex-col items-center gap-1">
        <StampPreview size={72} tipShape={d.tipShape} stamp={stamp} label="Shape" />
        <figcaption className={label}>Shape</figcaption>
      </figure>
      <span className={sign}>+</span>
      <figure className="m-0 flex flex-col items-center gap-1">
        <GrainPreview size={72} definition={d} grain={grain} label="Grain" />
        <figcaption className={label}>Grain</figcaption>
      </figure>
      <span className={sign}>=</span>
      <figure
        className={`m-0 flex flex-col items-center gap-1 ${d.useStampPreview ? '' : 'min-w-0 flex-1'}`}
      >
        <ResultPreview core={core} inputs={inputs} box={d.useStampPreview} />
        <figcaption className={label}>Result</figcaption>
      </figure>
    </div>
  );
}
