import { HOST_EVENTS, listen, type Unlisten } from './events';
import { isDesktopHost } from './host';
import { invoke } from './invoke';

/** The window actions of the title bar. */
export type WindowAction =
  'minimize' | 'toggle_maximize' | 'toggle_fullscreen' | 'close' | 'start_dragging';

export type ResizeDirection =
  'North' | 'South' | 'East' | 'West' | 'NorthEast' | 'NorthWest' | 'SouthEast' | 'SouthWest';

function shellCall<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(`shell:${name}`, args);
}

/**
 * Performs a title-bar action through the host's window commands. Outside the host it does
 * nothing; a refused or failed action leaves the window as it is and is not reported.
 */
export async function windowAction(action: WindowAction): Promise<void> {
  if (!isDesktopHost()) return;
  if (action === 'start_dragging') {
    await shellCall('window.start_dragging').catch(() => undefined);
    return;
  }
  await invoke(`desktop_window_${action}`).catch(() => undefined);
}

/** Starts resizing the window from an edge with the pointer. */
export async function startResizeDragging(direction: ResizeDirection): Promise<void> {
  await shellCall('window.start_resize_dragging', { direction });
}

export interface WindowState {
  maximized: boolean;
  fullscreen: boolean;
}

/** Whether the window is maximised and whether it is in full screen, read together. */
export async function readWindowState(): Promise<WindowState> {
  const [maximized, fullscreen] = await Promise.all([
    shellCall<boolean>('window.is_maximized'),
    shellCall<boolean>('window.is_fullscreen'),
  ]);
  return { maximized, fullscreen };
}

/** Calls `handler` after every resize of the window (and every change of its state). */
export function onWindowResized(
  handler: (size: { width: number; height: number }) => void,
): Unlisten {
  return listen(HOST_EVENTS.windowResized, handler);
}

/** Opens a mailto:, tel:, http: or https: URL in the user's default application. */
export async function openUrl(url: string): Promise<void> {
  await shellCall('opener.open_url', { url });
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: { name: string; extensions: string[] }[];
}

/** The native save dialog; the chosen path, or null when the user cancels. */
export function showSaveDialog(options: SaveDialogOptions): Promise<string | null> {
  return shellCall<string | null>('dialog.save', { ...options });
}

/** The program's own-scheme URLs it was started with, or null. */
export function currentDeepLinks(): Promise<string[] | null> {
  return shellCall<string[] | null>('deep_link.get_current');
}

/** Calls `handler` with the URLs of each later deep-link delivery. */
export function onDeepLink(handler: (urls: string[]) => void): Unlisten {
  return listen(HOST_EVENTS.deepLink, handler);
}

/** Calls `handler` with the callback URL each time the browser returns from sign-in. */
export function onOauthCallback(handler: (url: string) => void): Unlisten {
  return listen(HOST_EVENTS.oauthCallback, handler);
}

/** Starts the program again. */
export async function restartApp(): Promise<void> {
  await shellCall('process.restart');
}

export interface AvailableUpdate {
  version: string;
}

/** Asks the self-update facility for a newer version; null when there is none. */
export function checkForUpdate(): Promise<AvailableUpdate | null> {
  return shellCall<AvailableUpdate | null>('updater.check');
}

/** Downloads and installs the available update. */
export async function downloadAndInstallUpdate(): Promise<void> {
  await shellCall('updater.download_and_install');
}
