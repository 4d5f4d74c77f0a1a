import { useState } from 'react';
import { openExternalUrl } from '../../../cloud/externalUrl';
import { DialogFrame } from '../../common/DialogFrame';
import { Icon } from '../../common/Icon';
import {
  CLOUD_NOTE,
  LOCAL_NOTE,
  NO_LINK,
  PREPARING_LINK,
  RESET_QUESTION,
  SAVE_FIRST,
  shareTargets,
  viewCountText,
} from './shareRules';
import type { StillPicture } from './stillProvider';
import { useShareLink, type ShareOperations } from './useShareLink';

export interface ShareDialogProps {
  sketchId: string | null;
  title: string;
  local: boolean;
  provideStill: () => Promise<StillPicture>;
  operations: ShareOperations;
  writeClipboard?: (text: string) => Promise<void>;
  onClose: () => void;
}

const writeToClipboard = (text: string) => navigator.clipboard.writeText(text);

// Short marks of the services; the bundled icon font has no brand glyphs.
const MARKS: Readonly<Record<string, string>> = {
  X: '𝕏',
  Facebook: 'f',
  LinkedIn: 'in',
  Reddit: 'r/',
  WhatsApp: 'wa',
};

const BUTTON =
  'rounded-lg px-3 py-2 text-sm font-medium disabled:cursor-not-allowed disabled:opacity-50';

/** The share dialog: a public view-only link to the sketch, ready to copy or send. */
export function ShareDialog(props: ShareDialogProps) {
  return (
    <DialogFrame
      label="Share sketch"
      dim="dark"
      onBackdrop={props.onClose}
      onEscape={props.onClose}
    >
      <button
        type="button"
        aria-label="Close"
        className="absolute top-4 right-4 rounded-lg p-1.5 text-neutral-500 hover:bg-neutral-100"
        onClick={props.onClose}
      >
        <Icon name="fi-rr-cross-small" className="text-lg" />
      </button>
      <h2 className="text-lg font-semibold">Share sketch</h2>
      <p className="mt-1 text-sm text-neutral-600">
        Share “<strong>{props.title}</strong>” with a public view-only link.
      </p>
      <div className="mt-5">
        {props.sketchId === null ? (
          <p className="text-sm text-neutral-600">{SAVE_FIRST}</p>
        ) : (
          <ShareBody {...props} sketchId={props.sketchId} />
        )}
      </div>
    </DialogFrame>
  );
}

function ShareBody(props: ShareDialogProps & { sketchId: string }) {
  const share = useShareLink({
    sketchId: props.sketchId,
    title: props.title,
    local: props.local,
    provideStill: props.provideStill,
    operations: props.operations,
    writeClipboard: props.writeClipboard ?? writeToClipboard,
  });
  const url = share.link?.url ?? null;
  const errorLine = share.error ? (
    <p role="alert" className="mt-3 text-sm text-red-600">
      {share.error}
    </p>
  ) : null;
  if (share.busy && url === null) {
    return (
      <p className="flex items-center gap-2 text-sm text-neutral-600" role="status">
        <span className="size-4 animate-spin rounded-full border-2 border-neutral-300 border-t-neutral-900" />
        {PREPARING_LINK}
      </p>
    );
  }
  if (url === null) {
    return (
      <p role="alert" className="text-sm text-red-600">
        {share.error || NO_LINK}
      </p>
    );
  }
  const views = viewCountText(share.link?.viewCount ?? 0);
  return (
    <div>
      <p className="text-sm text-neutral-600">{props.local ? LOCAL_NOTE : CLOUD_NOTE}</p>
      <button
        type="button"
        className={`mt-4 w-full bg-neutral-900 text-white hover:bg-neutral-800 ${BUTTON}`}
        onClick={share.copy}
      >
        {share.copied ? 'Copied!' : 'Copy link'}
      </button>
      <p
        data-testid="share-url"
        className="mt-3 rounded-lg bg-neutral-100 px-3 py-2 font-mono text-xs break-all"
      >
        {url}
      </p>
      <div className="mt-3 flex flex-wrap gap-2">
        {shareTargets(url, props.title).map((target) => (
          <button
            key={target.label}
            type="button"
            title={`Share on ${target.label}`}
            aria-label={`Share on ${target.label}`}
            className="flex size-9 items-center justify-center rounded-full border border-neutral-200 text-sm font-semibold hover:bg-neutral-100"
            onClick={() => void openExternalUrl(target.url)}
          >
            {target.label === 'Email' ? <Icon name="fi-rr-envelope" /> : MARKS[target.label]}
          </button>
        ))}
      </div>
      <div className="mt-4 flex items-center justify-between gap-3">
        <span className="text-xs text-neutral-500" data-testid="share-views">
          {views}
        </span>
        <ResetButton busy={share.busy} onReset={share.reset} />
      </div>
      {errorLine}
    </div>
  );
}

/** "Reset link", which asks before the current link stops working. */
function ResetButton({ busy, onReset }: { busy: boolean; onReset: () => void }) {
  const [asking, setAsking] = useState(false);
  if (!asking) {
    return (
      <button
        type="button"
        disabled={busy}
        className={`border border-neutral-200 hover:bg-neutral-100 ${BUTTON}`}
        onClick={() => setAsking(true)}
      >
        Reset link
      </button>
    );
  }
  return (
    <div role="group" aria-label="Reset link" className="flex items-center gap-2">
      <span className="text-xs text-neutral-600">{RESET_QUESTION}</span>
      <button
        type="button"
        className={`hover:bg-neutral-100 ${BUTTON}`}
        onClick={() => setAsking(false)}
      >
        Cancel
      </button>
      <button
        type="button"
        disabled={busy}
        className={`bg-red-600 text-white hover:bg-red-700 ${BUTTON}`}
        onClick={() => {
          setAsking(false);
          onReset();
        }}
      >
        Reset
      </button>
    </div>
  );
}
