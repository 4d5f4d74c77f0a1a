/** The window's title bar. The window has no system decorations, so the page draws its own. */
export function TitleBar() {
  return (
    <header className="title-bar" data-testid="title-bar">
      Quillmoth
    </header>
  );
}
