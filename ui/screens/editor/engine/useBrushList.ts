// The brushes the brush panel lists: the host's for a guest, else the user's saved brushes with
// their stamp images, loaded again whenever another view announces a change.
import { useCallback, useMemo } from 'react';
import { listUserBrushes, type UserBrush } from '../../../cloud/brushes';
import { sharedCore } from '../../../engine';
import { brushCore, normalizeBrushDefinition } from '../../../engine/brush';
import { WINDOW_EVENTS } from '../../shell/preferences';
import { mergeById, readHostBrushes } from './hostLists';
import { useLatestList } from './useLatestList';

const loadUserBrushes = (): Promise<UserBrush[]> => listUserBrushes(true);

export function useBrushList(guest: boolean, hostBrushes?: readonly unknown[]): UserBrush[] {
  const loadHost = useCallback(async (): Promise<UserBrush[]> => {
    const core = brushCore(await sharedCore());
    return readHostBrushes(hostBrushes, (settings) => normalizeBrushDefinition(core, settings));
  }, [hostBrushes]);
  const { list: host } = useLatestList(
    (hostBrushes?.length ?? 0) > 0,
    loadHost,
    WINDOW_EVENTS.userBrushesUpdated,
  );
  const { list: own } = useLatestList(!guest, loadUserBrushes, WINDOW_EVENTS.userBrushesUpdated);
  return useMemo(() => mergeById(host, guest ? [] : own), [host, own, guest]);
}
