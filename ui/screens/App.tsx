import { ResizeHandles } from './chrome/ResizeHandles';
import { UpdatePrompt } from './chrome/UpdatePrompt';
import { ScreenSwitcher } from './shell/ScreenSwitcher';
import { ThemeSync } from './shell/ThemeSync';

/** The root: theme, the one visible screen, then the overlays above it. */
export function App() {
  return (
    <>
      <ThemeSync />
      <ScreenSwitcher />
      <ResizeHandles />
      <UpdatePrompt />
    </>
  );
}
