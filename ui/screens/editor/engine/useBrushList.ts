// The brushes the brush panel lists: the host's for a guest, else the user's saved brushes with
// their stamp images, loaded again whenever another view announces a change.
import { useMemo } from 'react';
import { backend } from '../../../cloud/backendClient';
import { createBrushStore, type BrushSettings, type UserBrush } from '../../../cloud/brushes';
import { sharedCore } from '../../../engine';
import { brushCore } from '../../../engine/brush';
import { WINDOW_EVENTS } from '../../shell/preferences';
import { mergeById, readHostBrushes } from './hostLists';
import { useLatestList } from './useLatestList';

async function loadUserBrushes(): Promise<UserBrush[]> {
  const core = brushCore(await sharedCore());
  const store = createBrushStore({
    client: backend(),
    normalize: (settings) =>
      JSON.parse(core.brushNormalizeDefinition(JSON.stringify(settings ?? {}))) as BrushSettings,
    now: () => new Date(),
  });
  return store.listUserBrushes(true);
}

export function useBrushList(guest: boolean, hostBrushes?: readonly unknown[]): UserBrush[] {
  const host = useMemo(() => readHostBrushes(hostBrushes), [hostBrushes]);
  const { list: own } = useLatestList(!guest, loadUserBrushes, WINDOW_EVENTS.userBrushesUpdated);
  return useMemo(() => mergeById(host, guest ? [] : own), [host, own, guest]);
}
