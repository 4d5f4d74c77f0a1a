// A line of sample text in a font's own face; the user may type anything to try it.
import { useId, useState } from 'react';
import { Icon } from '../common/Icon';
import { useFontFace, type FontSource } from './fontFace';
import { useCameNear } from './nearView';

export const FONT_REFUSED = 'This file could not be read as a font.';

export function FontPreview(props: {
  name: string;
  source: FontSource | null;
  /** Register the face only once the preview comes near the view (in long lists). */
  lazy?: boolean;
}) {
  const family = `quillmoth-preview-${useId().replace(/[^A-Za-z0-9]/g, '')}`;
  const { ref, near } = useCameNear<HTMLDivElement>();
  const state = useFontFace(family, props.source, !props.lazy || near);
  const fontName = props.name.trim() || 'Font';
  const [sample, setSample] = useState<string | null>(null);
  const text = sample ?? fontName;

  if (state !== 'ready') {
    return (
      <div ref={ref} className="w-full truncate px-3 text-center" data-font-state={state}>
        <p className="truncate text-xl text-neutral-400">{fontName}</p>
        {state === 'refused' && <p className="mt-1 text-xs text-red-600">{FONT_REFUSED}</p>}
      </div>
    );
  }
  return (
    <div ref={ref} className="flex w-full items-center gap-1 px-3" data-font-state={state}>
      <input
        type="text"
        aria-label={`Sample text in ${fontName}`}
        value={text}
        onChange={(event) => setSample(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') event.preventDefault();
        }}
        style={{ fontFamily: `"${family}", sans-serif` }}
        className="min-w-0 flex-1 truncate bg-transparent text-center text-xl text-neutral-900 outline-none"
      />
      {text !== fontName && (
        <button
          type="button"
          title="Reset to font name"
          aria-label="Reset to font name"
          onClick={() => setSample(null)}
          className="inline-flex h-6 w-6 items-center justify-center rounded-full text-neutral-500 hover:bg-neutral-100"
        >
          <Icon name="fi-rr-rotate-left" />
        </button>
      )}
    </div>
  );
}
