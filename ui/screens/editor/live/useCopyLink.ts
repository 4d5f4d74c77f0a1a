import { useEffect, useRef, useState } from 'react';

export const COPIED_MS = 2_000;

/**
 * Copies a text to the clipboard and reports "copied" for two seconds; a refused clipboard
 * leaves the flag down.
 */
export function useCopyLink(
  write: (text: string) => Promise<void> = (text) => navigator.clipboard.writeText(text),
): { copied: boolean; copy: (text: string) => void } {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  const copy = (text: string) => {
    write(text).then(
      () => {
        setCopied(true);
        if (timer.current) clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(false), COPIED_MS);
      },
      () => undefined,
    );
  };
  return { copied, copy };
}
