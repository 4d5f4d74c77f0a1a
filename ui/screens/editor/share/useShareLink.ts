import { useCallback, useEffect, useRef, useState } from 'react';
import { publicLinks, type PublicLink } from '../../../cloud/publicLinks';
import { publishing, type LocalStill } from '../../../cloud/publishing';
import { failureText } from '../../../cloud/webApi';
import { COPIED_MS, COPY_FAILED, LOAD_FAILED, RESET_FAILED } from './shareRules';
import type { StillPicture } from './stillProvider';

/** The cloud operations the dialog runs; tests give their own. */
export interface ShareOperations {
  publishLocalStill(still: LocalStill, options?: { rotateToken?: boolean }): Promise<PublicLink>;
  cloudLink(sketchId: string): Promise<PublicLink>;
  enableCloudLink(sketchId: string): Promise<PublicLink>;
  resetCloudLink(sketchId: string): Promise<PublicLink>;
}

export function pageShareOperations(): ShareOperations {
  const links = publicLinks();
  const stills = publishing();
  return {
    publishLocalStill: (still, options) => stills.publishLocalStill(still, options),
    cloudLink: (id) => links.cloudLink(id),
    enableCloudLink: (id) => links.enableCloudLink(id),
    resetCloudLink: (id) => links.resetCloudLink(id),
  };
}

export interface ShareLinkOptions {
  sketchId: string | null;
  title: string;
  local: boolean;
  provideStill: () => Promise<StillPicture>;
  operations: ShareOperations;
  writeClipboard: (text: string) => Promise<void>;
}

export interface ShareLinkState {
  link: PublicLink | null;
  busy: boolean;
  error: string;
  copied: boolean;
  copy(): void;
  reset(): void;
}

/**
 * The link of one open share dialog: prepared when it opens (a local sketch is published anew,
 * a cloud sketch's link is switched on), copied and reset. Results that arrive after the dialog
 * closed are dropped.
 */
export function useShareLink(options: ShareLinkOptions): ShareLinkState {
  const { sketchId, title, local, provideStill, operations, writeClipboard } = options;
  const [link, setLink] = useState<PublicLink | null>(null);
  // A dialog with a sketch starts by preparing its link.
  const [busy, setBusy] = useState(sketchId !== null);
  const [error, setError] = useState('');
  const [copied, setCopied] = useState(false);
  const open = useRef(true);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const publishStill = useCallback(
    async (rotateToken: boolean, id: string) => {
      const picture = await provideStill();
      return operations.publishLocalStill({ localKey: id, title, ...picture }, { rotateToken });
    },
    [provideStill, operations, title],
  );

  const settle = useCallback(async (work: () => Promise<PublicLink>, fallback: string) => {
    try {
      const next = await work();
      if (open.current) setLink(next);
    } catch (failure) {
      if (open.current) setError(failureText(failure, fallback));
    } finally {
      if (open.current) setBusy(false);
    }
  }, []);

  useEffect(() => {
    open.current = true;
    if (sketchId === null) return undefined;
    const prepare = async (): Promise<PublicLink> => {
      if (local) return publishStill(false, sketchId);
      const current = await operations.cloudLink(sketchId);
      return current.enabled ? current : operations.enableCloudLink(sketchId);
    };
    prepare().then(
      (next) => {
        if (!open.current) return;
        setLink(next);
        setBusy(false);
      },
      (failure: unknown) => {
        if (!open.current) return;
        setError(failureText(failure, LOAD_FAILED));
        setBusy(false);
      },
    );
    return () => {
      open.current = false;
      if (copiedTimer.current) clearTimeout(copiedTimer.current);
    };
    // Prepared once per opening; the dialog is mounted anew each time it opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const copy = useCallback(() => {
    const url = link?.url;
    if (!url) return;
    writeClipboard(url).then(
      () => {
        if (!open.current) return;
        setCopied(true);
        if (copiedTimer.current) clearTimeout(copiedTimer.current);
        copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
      },
      () => {
        if (open.current) setError(COPY_FAILED);
      },
    );
  }, [link, writeClipboard]);

  const reset = useCallback(() => {
    if (sketchId === null || busy) return;
    setCopied(false);
    setBusy(true);
    setError('');
    void settle(
      () => (local ? publishStill(true, sketchId) : operations.resetCloudLink(sketchId)),
      RESET_FAILED,
    );
  }, [sketchId, busy, local, publishStill, operations, settle]);

  return { link, busy, error, copied, copy, reset };
}
