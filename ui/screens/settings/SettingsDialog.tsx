import { useState } from 'react';
import type { UserProfile } from '../../cloud/profile';
import { DangerPanel } from './DangerPanel';
import { Dialog } from './Dialog';
import { PreferencesPanel } from './PreferencesPanel';
import { ProfilePanel } from './ProfilePanel';

type Tab = 'profile' | 'preferences' | 'danger';
const TABS: readonly { id: Tab; label: string }[] = [
  { id: 'profile', label: 'Profile' },
  { id: 'preferences', label: 'Preferences' },
  { id: 'danger', label: 'Danger zone' },
];

/** Settings: profile, preferences and the danger zone. */
export function SettingsDialog({
  profile,
  email,
  onClose,
}: {
  profile: UserProfile;
  email: string;
  onClose: () => void;
}) {
  const [tab, setTab] = useState<Tab>('profile');
  return (
    <Dialog label="Settings" onClose={onClose} wide>
      <h2 className="text-lg font-semibold">Settings</h2>
      <div className="mt-4 flex flex-col gap-6 md:flex-row">
        <nav role="tablist" className="flex gap-2 md:w-40 md:flex-col">
          {TABS.map((entry) => (
            <button
              key={entry.id}
              type="button"
              role="tab"
              aria-selected={tab === entry.id}
              className={`rounded-full px-3 py-1 text-left text-sm md:rounded-lg ${
                entry.id === 'danger' ? 'text-red-600 md:mt-auto' : ''
              } ${tab === entry.id ? 'bg-neutral-100 font-medium' : ''}`}
              onClick={() => setTab(entry.id)}
            >
              {entry.label}
            </button>
          ))}
        </nav>
        <div className="min-w-0 flex-1">
          {tab === 'profile' && <ProfilePanel profile={profile} email={email} />}
          {tab === 'preferences' && <PreferencesPanel />}
          {tab === 'danger' && <DangerPanel />}
        </div>
      </div>
    </Dialog>
  );
}
