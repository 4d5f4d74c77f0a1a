import type { Session } from '@supabase/supabase-js';
import { useRef, useState } from 'react';
import type { CommunityTotals } from '../../cloud/brushes';
import type { UserProfile } from '../../cloud/profile';
import { signOut } from '../../cloud/signIn';
import { Avatar } from '../common/Avatar';
import { HeartsAndDownloads } from '../common/Counts';
import { useDismiss } from '../common/useDismiss';
import { SettingsDialog } from '../settings/SettingsDialog';
import { SupportDialog } from '../settings/SupportDialog';
import { AboutLine } from './StartupStatus';
import type { StartupChecks } from './useStartupChecks';

interface UserMenuProps {
  session: Session;
  profile: UserProfile;
  totals: CommunityTotals;
  onProfileChanged: () => void;
  /** What the start-up checks found, shown at the menu's foot. */
  checks: StartupChecks | null;
}

type Open = 'settings' | 'bug' | 'feedback' | null;

const ITEM = 'block w-full px-4 py-2 text-left text-sm hover:bg-neutral-100';

/** The header's round user button, its menu, and the dialogs it opens. */
export function UserMenu({ session, profile, totals, onProfileChanged, checks }: UserMenuProps) {
  const [menuOpen, setMenuOpen] = useState(false);
  const [open, setOpen] = useState<Open>(null);
  const [signingOut, setSigningOut] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const email = profile.email || session.user.email || '';
  const name = profile.displayName?.trim() ?? '';

  useDismiss(box, menuOpen ? () => setMenuOpen(false) : null);

  const choose = (item: Open) => {
    setMenuOpen(false);
    setOpen(item);
  };

  async function leave() {
    setSigningOut(true);
    await signOut().catch(() => setSigningOut(false));
  }

  return (
    <div className="relative" ref={box}>
      <button
        type="button"
        aria-label="User menu"
        aria-expanded={menuOpen}
        className="flex h-8 w-8 items-center justify-center rounded-full"
        onClick={() => setMenuOpen((shown) => !shown)}
      >
        <Avatar displayName={name || null} email={email} avatarUrl={profile.avatarUrl} />
      </button>
      {menuOpen && (
        <div
          role="menu"
          className="absolute right-0 z-40 mt-2 w-64 rounded-xl border border-neutral-200 bg-white py-2 shadow-lg"
        >
          <div className="border-b border-neutral-100 px-4 pb-2">
            <div className="flex items-center justify-between gap-2">
              {name && <span className="truncate text-sm font-semibold">{name}</span>}
              <HeartsAndDownloads hearts={totals.totalHearts} downloads={totals.totalDownloads} />
            </div>
            <p className="truncate text-xs text-neutral-500" data-testid="signed-in-user">
              {email}
            </p>
          </div>
          <button type="button" role="menuitem" className={ITEM} onClick={() => choose('settings')}>
            Settings
          </button>
          <button type="button" role="menuitem" className={ITEM} onClick={() => choose('bug')}>
            Report a bug
          </button>
          <button type="button" role="menuitem" className={ITEM} onClick={() => choose('feedback')}>
            Give feedback
          </button>
          <div className="my-1 border-t border-neutral-100" />
          <button
            type="button"
            role="menuitem"
            className={ITEM}
            disabled={signingOut}
            onClick={() => void leave()}
          >
            {signingOut ? 'Signing out…' : 'Sign out'}
          </button>
          <div className="mt-1 border-t border-neutral-100" />
          <AboutLine checks={checks} />
        </div>
      )}
      {open === 'settings' && (
        <SettingsDialog
          profile={profile}
          email={email}
          onClose={() => {
            setOpen(null);
            onProfileChanged();
          }}
        />
      )}
      {(open === 'bug' || open === 'feedback') && (
        <SupportDialog kind={open} email={email} onClose={() => setOpen(null)} />
      )}
    </div>
  );
}
