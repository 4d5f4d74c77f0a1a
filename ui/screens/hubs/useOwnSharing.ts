// Sharing the user's own item with the community and taking it down again, with the red line
// each of them leaves when it fails.
import { useState } from 'react';
import type { HubChange } from './useHubData';
import type { Running } from './useRunning';

export interface SharingOperations<T> {
  /** Publishes (or updates) the item; answers the community copy's id. */
  publish: (item: T) => Promise<{ communityId: string } | { error: string }>;
  link: (itemId: string, communityId: string) => Promise<{ error?: string }>;
  takeDown: (communityId: string) => Promise<{ error?: string }>;
}

export function useOwnSharing<T extends { id: string }>(
  running: Running,
  operations: SharingOperations<T>,
  afterChange: (change: HubChange) => void,
) {
  const [shareError, setShareError] = useState('');
  const [takeDownError, setTakeDownError] = useState('');

  const share = (item: T) =>
    running.run(item.id, 'share', async () => {
      setShareError('');
      const published = await operations.publish(item);
      if ('error' in published) return setShareError(published.error);
      const linked = await operations.link(item.id, published.communityId);
      if (linked.error) return setShareError(linked.error);
      afterChange('shared');
    });

  const takeDown = (item: T, communityId: string) =>
    running.run(item.id, 'takeDown', async () => {
      setTakeDownError('');
      const answer = await operations.takeDown(communityId);
      if (answer.error) return setTakeDownError(answer.error);
      afterChange('shared');
    });

  return { share, takeDown, errors: [shareError, takeDownError] };
}
