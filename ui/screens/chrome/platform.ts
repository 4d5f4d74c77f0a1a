/** macOS: the user agent names "Mac" and none of the Apple phones and tablets. */
export function isMacUserAgent(userAgent: string): boolean {
  const text = userAgent.toLowerCase();
  return text.includes('mac') && !['iphone', 'ipad', 'ipod'].some((name) => text.includes(name));
}

export const isMac = (): boolean =>
  typeof navigator !== 'undefined' && isMacUserAgent(navigator.userAgent);

/** Resize handles hide while the window fills the screen. */
export function windowFilled(state: { maximized: boolean; fullscreen: boolean }): boolean {
  return state.maximized || state.fullscreen;
}

/** Square page corners: on macOS only in full screen, elsewhere also when maximised. */
export function windowSquare(
  state: { maximized: boolean; fullscreen: boolean },
  mac: boolean,
): boolean {
  return mac ? state.fullscreen : state.maximized || state.fullscreen;
}
