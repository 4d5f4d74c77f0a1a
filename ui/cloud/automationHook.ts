import { sketchLibrary, type SketchLibrary } from './sketchLibrary';

/** What a WebDriver session finds on the page. */
export interface AutomationHook {
  sketchLibrary: SketchLibrary;
}

interface AutomationGlobals {
  __QUILLMOTH_AUTOMATION__?: AutomationHook;
}

/**
 * Under a WebDriver session the page's sketch library is reachable from test scripts, so a test of
 * the real program can store sketches the way the editor's save does. A driver may run any script
 * in the page anyway, so this grants nothing new; ordinary pages never get it.
 */
export function exposeToAutomation(
  navigatorLike: { webdriver?: boolean } | undefined = globalThis.navigator,
  target: AutomationGlobals = globalThis as AutomationGlobals,
  library: () => SketchLibrary = sketchLibrary,
): void {
  if (navigatorLike?.webdriver !== true) return;
  target.__QUILLMOTH_AUTOMATION__ ??= { sketchLibrary: library() };
}
