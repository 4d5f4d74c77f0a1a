import { Icon } from './Icon';
import { formatCount } from './people';

/** Hearts · downloads, each with its count label. */
export function HeartsAndDownloads({ hearts, downloads }: { hearts: number; downloads: number }) {
  return (
    <span className="inline-flex items-center gap-1.5 text-xs text-neutral-500">
      <span aria-label={`${hearts} likes`} className="inline-flex items-center gap-1">
        <Icon name="fi-rr-heart" />
        {formatCount(hearts)}
      </span>
      <span aria-hidden="true">·</span>
      <span aria-label={`${downloads} downloads`} className="inline-flex items-center gap-1">
        <Icon name="fi-rr-download" />
        {formatCount(downloads)}
      </span>
    </span>
  );
}
