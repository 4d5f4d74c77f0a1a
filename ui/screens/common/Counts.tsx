import { Icon } from './Icon';
import { formatCount } from './people';

/** Hearts · downloads, each with its count label ("3 likes" unless another word is given). */
export function HeartsAndDownloads({
  hearts,
  downloads,
  heartsWord = 'likes',
}: {
  hearts: number;
  downloads: number;
  heartsWord?: string;
}) {
  return (
    <span className="inline-flex items-center gap-1.5 text-xs text-neutral-500">
      <span aria-label={`${hearts} ${heartsWord}`} className="inline-flex items-center gap-1">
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
