// The fonts of the text tool: the host's for a guest, else the user's, loaded again whenever
// another view announces a change. Their faces are registered in one style block, and once
// loaded, text layers drawn before their font arrived are drawn again.
import { useEffect, useMemo } from 'react';
import { backend } from '../../../cloud/backendClient';
import { createFontStore, type UserFont } from '../../../cloud/fonts';
import type { SketchEngine } from '../../../engine';
import { WINDOW_EVENTS } from '../../shell/preferences';
import { editorOperations } from './engineOperations';
import { fontFaceRules, loadFonts } from './fontFaces';
import { mergeById, readHostFonts } from './hostLists';
import { useLatestList } from './useLatestList';

const loadUserFonts = (): Promise<UserFont[]> =>
  createFontStore({ client: backend(), now: () => new Date() }).listUserFonts();

export interface FontList {
  fonts: UserFont[];
  loading: boolean;
}

export function useFontList(
  engine: SketchEngine | null,
  guest: boolean,
  hostFonts?: readonly unknown[],
): FontList {
  const host = useMemo(() => readHostFonts(hostFonts), [hostFonts]);
  const { list: own, loading } = useLatestList(
    !guest,
    loadUserFonts,
    WINDOW_EVENTS.userFontsUpdated,
  );
  const fonts = useMemo(() => mergeById(host, guest ? [] : own), [host, own, guest]);

  useEffect(() => {
    const style = document.createElement('style');
    style.dataset.quillmothFonts = 'true';
    style.textContent = fontFaceRules(fonts);
    document.head.appendChild(style);
    return () => style.remove();
  }, [fonts]);

  useEffect(() => {
    if (!engine || loading) return undefined;
    let open = true;
    void loadFonts(fonts).then(() => {
      if (open && !engine.destroyed) editorOperations(engine).rerasterizeCustomFontText();
    });
    return () => {
      open = false;
    };
  }, [engine, fonts, loading]);

  return { fonts, loading };
}
