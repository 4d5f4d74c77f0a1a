import { useEffect, useRef, useState } from 'react';
import { removeAvatar, updateAvatar, updateDisplayName } from '../../cloud/account';
import { loadCommunityTotals, type CommunityTotals } from '../../cloud/brushes';
import type { UserProfile } from '../../cloud/profile';
import { IMAGE_READ_FAILED } from '../../cloud/support';
import { Avatar } from '../common/Avatar';
import { HeartsAndDownloads } from '../common/Counts';
import { HiddenImageInput } from '../common/HiddenImageInput';
import { PRIMARY_BUTTON, SECONDARY_BUTTON } from '../library/Modal';
import { imageProblem, PHOTO_LIMIT, sameName } from './limits';

const UPLOAD_FAILED = 'Could not upload photo.';

function readDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(new Error(IMAGE_READ_FAILED));
    reader.readAsDataURL(file);
  });
}

/** Photo, display name and e-mail of the account. */
export function ProfilePanel({ profile, email }: { profile: UserProfile; email: string }) {
  const openedName = profile.displayName ?? '';
  const [photo, setPhoto] = useState(profile.avatarUrl);
  const [photoBusy, setPhotoBusy] = useState(false);
  const [photoError, setPhotoError] = useState('');
  const [name, setName] = useState(openedName);
  const [saveState, setSaveState] = useState<'idle' | 'saving' | 'saved'>('idle');
  const [nameError, setNameError] = useState('');
  const [totals, setTotals] = useState<CommunityTotals>({ totalHearts: 0, totalDownloads: 0 });
  const fileInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    void loadCommunityTotals().then(setTotals);
  }, []);
  useEffect(() => {
    if (saveState !== 'saved') return undefined;
    const timer = window.setTimeout(() => setSaveState('idle'), 2000);
    return () => window.clearTimeout(timer);
  }, [saveState]);

  async function upload(file: File) {
    const problem = imageProblem(file, PHOTO_LIMIT);
    if (problem) {
      setPhotoError(problem);
      return;
    }
    setPhotoError('');
    setPhotoBusy(true);
    try {
      const dataUrl = await readDataUrl(file);
      const result = await updateAvatar(dataUrl);
      if ('error' in result) setPhotoError(result.error);
      else setPhoto(dataUrl);
    } catch (failure) {
      setPhotoError(failure instanceof Error && failure.message ? failure.message : UPLOAD_FAILED);
    } finally {
      setPhotoBusy(false);
    }
  }

  async function remove() {
    setPhotoError('');
    const result = await removeAvatar();
    if ('error' in result) setPhotoError(result.error);
    else setPhoto(null);
  }

  async function save() {
    setNameError('');
    if (sameName(name, openedName)) {
      setSaveState('saved');
      return;
    }
    setSaveState('saving');
    const result = await updateDisplayName(name.trim());
    if ('error' in result) {
      setNameError(result.error);
      setSaveState('idle');
    } else {
      setSaveState('saved');
    }
  }

  return (
    <section className="flex flex-col gap-4 text-sm">
      <h3 className="text-base font-semibold">Profile</h3>
      <div>
        <p className="font-medium">Profile picture</p>
        <div className="mt-2 flex items-center gap-3">
          <Avatar displayName={name || null} email={email} avatarUrl={photo} size={56} />
          <button
            type="button"
            className={SECONDARY_BUTTON}
            disabled={photoBusy}
            onClick={() => fileInput.current?.click()}
          >
            {photoBusy ? 'Uploading…' : photo ? 'Change photo' : 'Upload photo'}
          </button>
          {photo && (
            <button type="button" className="text-red-600" onClick={() => void remove()}>
              Remove photo
            </button>
          )}
          <HiddenImageInput
            ref={fileInput}
            testId="profile-photo"
            onImage={(file) => void upload(file)}
          />
        </div>
        <p className="mt-1 text-xs text-neutral-500">JPG, PNG, or WebP. Max 1 MB.</p>
        {photoError && <p className="mt-1 text-red-600">{photoError}</p>}
      </div>
      <label className="flex flex-col gap-1">
        <span className="flex items-center justify-between font-medium">
          Display name
          <HeartsAndDownloads hearts={totals.totalHearts} downloads={totals.totalDownloads} />
        </span>
        <input
          className="rounded-lg border border-neutral-300 px-3 py-2"
          placeholder="Your name"
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
        <span className="text-xs text-neutral-500">Display names must be unique.</span>
      </label>
      <label className="flex flex-col gap-1">
        <span className="font-medium">Email</span>
        <input
          disabled
          className="rounded-lg border border-neutral-200 bg-neutral-50 px-3 py-2"
          value={email}
        />
        <span className="text-xs text-neutral-500">Email cannot be changed.</span>
      </label>
      {nameError && <p className="text-red-600">{nameError}</p>}
      <div>
        <button
          type="button"
          className={PRIMARY_BUTTON}
          disabled={saveState === 'saving'}
          onClick={() => void save()}
        >
          {saveState === 'saving' ? 'Saving…' : saveState === 'saved' ? 'Saved!' : 'Save changes'}
        </button>
      </div>
    </section>
  );
}
