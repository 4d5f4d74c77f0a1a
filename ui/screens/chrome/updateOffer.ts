import {
  checkForUpdate,
  downloadAndInstallUpdate,
  restartApp,
  type AvailableUpdate,
} from '../../bridge';
import { isUpdatePostponed, type PreferenceStorage, defaultStorage } from '../shell/preferences';

export const UPDATE_WITHDRAWN = 'That update is no longer available.';

/** The version to offer: the update's, unless the user chose "Later" for it. */
export function versionToOffer(
  update: AvailableUpdate | null,
  storage: PreferenceStorage | null = defaultStorage(),
): string {
  if (!update || isUpdatePostponed(update.version, storage)) return '';
  return update.version;
}

let startupCheck: Promise<AvailableUpdate | null> | null = null;

/** The one check of this start of the page, however often the prompt mounts. */
export function checkOncePerStart(): Promise<AvailableUpdate | null> {
  startupCheck ??= checkForUpdate();
  return startupCheck;
}

/** Installs the offered update: check again, download and install, restart. */
export async function installOfferedUpdate(): Promise<void> {
  const update = await checkForUpdate();
  if (!update) throw new Error(UPDATE_WITHDRAWN);
  await downloadAndInstallUpdate();
  await restartApp();
}

/** A failure as the one red line of the card shows it. */
export function updateFailureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  return typeof failure === 'string' ? failure : String(failure);
}
