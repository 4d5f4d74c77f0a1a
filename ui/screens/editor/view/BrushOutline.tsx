import { useEffect, useRef } from 'react';

/**
 * A round outline that follows the pointer over the canvas, for brushes too large for a cursor
 * image. It moves by style changes only, so following the pointer costs no render.
 */
export function BrushOutline({
  canvas,
  diameter,
}: {
  canvas: HTMLCanvasElement | null;
  diameter: number;
}) {
  const ring = useRef<HTMLDivElement | null>(null);

  useEffect(() => {
    const element = ring.current;
    if (!canvas || !element) return undefined;
    const holder = element.offsetParent ?? canvas.parentElement;
    const move = (event: PointerEvent) => {
      const box = holder?.getBoundingClientRect();
      if (!box) return;
      element.style.transform = `translate(${event.clientX - box.left}px, ${event.clientY - box.top}px) translate(-50%, -50%)`;
      element.style.visibility = 'visible';
    };
    const leave = () => {
      element.style.visibility = 'hidden';
    };
    canvas.addEventListener('pointermove', move);
    canvas.addEventListener('pointerleave', leave);
    return () => {
      canvas.removeEventListener('pointermove', move);
      canvas.removeEventListener('pointerleave', leave);
    };
  }, [canvas]);

  return (
    <div
      ref={ring}
      data-testid="brush-outline"
      aria-hidden="true"
      className="pointer-events-none absolute top-0 left-0 rounded-full"
      style={{
        width: diameter,
        height: diameter,
        visibility: 'hidden',
        border: '1.5px solid black',
        boxShadow: '0 0 0 2.5px white',
      }}
    />
  );
}
