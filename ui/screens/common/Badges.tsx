import { Icon } from './Icon';

export type BetaTone = 'plain' | 'emerald' | 'onDark';
export type BetaPlacement = 'inline' | 'corner';

const BETA_TONES: Record<BetaTone, string> = {
  plain: 'bg-neutral-100 text-neutral-600 ring-neutral-200',
  emerald: 'bg-emerald-50 text-emerald-700 ring-emerald-200',
  onDark: 'bg-white/15 text-white ring-white/25',
};

const BETA_PLACEMENTS: Record<BetaPlacement, string> = {
  inline: 'ml-1.5 align-middle',
  corner: 'absolute -top-1.5 -right-1.5',
};

/** The tiny "beta" pill next to live-collaboration entry points. */
export function BetaBadge({
  tone = 'plain',
  placement = 'inline',
}: {
  tone?: BetaTone;
  placement?: BetaPlacement;
}) {
  return (
    <span
      className={`inline-block rounded-full px-1.5 py-px text-[9px] font-semibold tracking-wide uppercase ring-1 ${BETA_TONES[tone]} ${BETA_PLACEMENTS[placement]}`}
    >
      beta
    </span>
  );
}

/** Where a sketch lives: "Local" (this computer) or "Cloud" (the account). */
export function StorageBadge({ storage }: { storage: 'computer' | 'account' }) {
  const local = storage === 'computer';
  return (
    <span className="inline-flex items-center gap-1 rounded-full bg-neutral-100 px-2 py-0.5 text-[10px] font-semibold tracking-wide text-neutral-600 uppercase">
      <Icon name={local ? 'fi-rr-laptop' : 'fi-rr-cloud'} />
      {local ? 'Local' : 'Cloud'}
    </span>
  );
}
