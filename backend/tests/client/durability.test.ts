import { afterAll, describe, expect, it } from 'vitest';
import { serviceClient, signedInClient, startBackend, type Backend } from './backend';

let restarted: Backend | undefined;
afterAll(async () => {
  await restarted?.stop();
});

describe('durability', () => {
  it('loses no acknowledged write when killed with SIGKILL in a burst of writes', async () => {
    const first = await startBackend();
    const { supabase, userId } = await signedInClient(first);
    const acknowledged: string[] = [];
    let stop = false;
    // Four writers insert as fast as answers come; the kill lands while requests are in flight.
    const writer = async (lane: number) => {
      for (let i = 0; !stop; i += 1) {
        const { data, error } = await supabase
          .from('sketches')
          .insert({
            user_id: userId,
            title: `w${lane}-${i}`,
            width: 1,
            height: 1,
            canvas_data: 'x'.repeat(2000),
          })
          .select('id')
          .single();
        if (error || !data) return;
        acknowledged.push((data as { id: string }).id);
        if (acknowledged.length === 200) {
          stop = true;
          await first.kill();
        }
      }
    };
    await Promise.all([0, 1, 2, 3].map((lane) => writer(lane).catch(() => undefined)));
    expect(acknowledged.length).toBeGreaterThanOrEqual(200);

    restarted = await startBackend([], first.dataDir);
    const health = await fetch(`${restarted.url}/health`);
    expect(health.status).toBe(200);
    const service = serviceClient(restarted);
    const stored = new Set<string>();
    for (let offset = 0; ; offset += 1000) {
      const { data } = await service
        .from('sketches')
        .select('id')
        .range(offset, offset + 999);
      for (const row of data ?? []) stored.add((row as { id: string }).id);
      if (!data || data.length < 1000) break;
    }
    const lost = acknowledged.filter((id) => !stored.has(id));
    expect(lost).toEqual([]);
  });
});
