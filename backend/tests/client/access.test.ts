// Several users do random reads and writes on every table through the REST interface and the web
// API. A model of who owns and may see what predicts every answer: no read or write of a row the
// user may not touch, and no refusal of one they may.
import { describe, expect, it } from 'vitest';
import type { SupabaseClient } from '@supabase/supabase-js';
import { serviceClient, signedInClient, backendForFile, uniqueEmail } from './backend';

interface User {
  id: string;
  email: string;
  token: string;
  db: SupabaseClient;
}

interface Row {
  table: string;
  id: string;
  owner: string;
  parent?: string; // the sketch, community item or session the row belongs to
  other?: string; // a share's or invite's recipient
}

const backend = backendForFile();

// A small deterministic generator, so a failing run can be repeated.
function generator(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const ownTables = [
  'sketches',
  'user_brushes',
  'user_fonts',
  'community_brushes',
  'community_fonts',
] as const;
const nameColumn: Record<string, string> = {
  sketches: 'title',
  user_brushes: 'name',
  user_fonts: 'name',
  community_brushes: 'name',
  community_fonts: 'name',
};
const newRow = (table: string, owner: string, n: number): Record<string, unknown> =>
  table === 'sketches'
    ? { user_id: owner, title: `s${n}`, width: 2, height: 2, canvas_data: '{}' }
    : { user_id: owner, name: `n${n}`, settings: table.includes('brush') ? {} : undefined };

describe('randomized access', () => {
  it('lets every user touch exactly the rows the rules allow', async () => {
    const users: User[] = [];
    for (let i = 0; i < 4; i += 1) {
      const email = uniqueEmail('access');
      const signed = await signedInClient(backend, email);
      users.push({ id: signed.userId, email, token: signed.accessToken, db: signed.supabase });
    }
    const service = serviceClient(backend);
    const random = generator(Number(process.env.QM_ACCESS_SEED ?? 20261215));
    const pick = <T>(items: readonly T[]): T => items[Math.floor(random() * items.length)]!;
    const rows: Row[] = [];
    const sessions = new Map<
      string,
      { host: string; sketch: string; token: string; members: Set<string>; active: boolean }
    >();
    const violations: string[] = [];
    let operations = 0;

    const sketchReadable = (sketchId: string, user: string) => {
      const sketch = rows.find((r) => r.table === 'sketches' && r.id === sketchId);
      if (!sketch) return false;
      if (sketch.owner === user) return true;
      if (
        rows.some((r) => r.table === 'sketch_shares' && r.parent === sketchId && r.other === user)
      )
        return true;
      return [...sessions.values()].some(
        (s) => s.sketch === sketchId && s.active && s.members.has(user),
      );
    };
    const readable = (row: Row, user: string): boolean => {
      switch (row.table) {
        case 'sketches':
          return sketchReadable(row.id, user);
        case 'user_brushes':
        case 'user_fonts':
          return row.owner === user;
        case 'sketch_public_links':
          return rows.some(
            (r) => r.table === 'sketches' && r.id === row.parent && r.owner === user,
          );
        case 'sketch_shares':
        case 'sketch_live_invites':
          return row.owner === user || row.other === user;
        case 'sketch_live_sessions': {
          const s = sessions.get(row.id)!;
          return s.host === user || s.members.has(user);
        }
        case 'sketch_live_participants': {
          const s = sessions.get(row.parent!)!;
          return s.host === user || s.members.has(user);
        }
        default:
          return true; // community items, hearts and downloads, users
      }
    };
    const writable = (row: Row, user: string): boolean => {
      if (row.table === 'sketch_public_links') return readable(row, user);
      if (ownTables.includes(row.table as (typeof ownTables)[number])) return row.owner === user;
      return false;
    };
    const check = (what: string, expected: boolean, actual: boolean) => {
      operations += 1;
      if (expected !== actual) violations.push(`${what}: expected ${expected}, got ${actual}`);
    };
    const exists = async (table: string, id: string) =>
      ((await service.from(table).select('id').eq('id', id)).data ?? []).length === 1;
    const post = async (user: User, endpoint: string, body: unknown) => {
      const response = await fetch(`${backend.url}/api/desktop/${endpoint}`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${user.token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
      });
      return (await response.json()) as Record<string, unknown>;
    };
    const removeRow = (row: Row) => {
      rows.splice(rows.indexOf(row), 1);
      // Rows that point at a removed row go with it.
      for (const child of rows.filter((r) => r.parent === row.id)) removeRow(child);
      if (row.table === 'sketches') {
        for (const [id, s] of sessions) if (s.sketch === row.id) sessions.delete(id);
      }
    };

    for (let step = 0; step < 400; step += 1) {
      const actor = pick(users);
      const other = pick(users.filter((u) => u !== actor));
      const action = random();
      if (action < 0.2) {
        const table = pick(ownTables);
        const asOther = random() < 0.3;
        const { data, error } = await actor.db
          .from(table)
          .insert(newRow(table, asOther ? other.id : actor.id, step))
          .select('id')
          .single();
        check(
          `${actor.email} inserts ${table} for ${asOther ? 'another' : 'self'}`,
          !asOther,
          error === null,
        );
        if (data)
          rows.push({
            table,
            id: (data as { id: string }).id,
            owner: asOther ? other.id : actor.id,
          });
      } else if (action < 0.4) {
        const table = pick([
          ...ownTables,
          'sketch_public_links',
          'sketch_shares',
          'sketch_live_sessions',
          'sketch_live_participants',
          'sketch_live_invites',
          'community_brush_hearts',
          'community_font_downloads',
        ]);
        const { data, error } = await actor.db.from(table).select('id');
        const seen = new Set((data ?? []).map((r) => (r as { id: string }).id));
        const expected = rows.filter((r) => r.table === table && readable(r, actor.id));
        check(
          `${actor.email} lists ${table}`,
          true,
          error === null && seen.size === expected.length && expected.every((r) => seen.has(r.id)),
        );
      } else if (
        action < 0.55 &&
        rows.some((r) => nameColumn[r.table] || r.table === 'sketch_public_links')
      ) {
        const row = pick(
          rows.filter((r) => nameColumn[r.table] || r.table === 'sketch_public_links'),
        );
        const patch =
          row.table === 'sketch_public_links'
            ? { enabled: random() < 0.5 }
            : { [nameColumn[row.table]!]: `u${step}` };
        const { data } = await actor.db.from(row.table).update(patch).eq('id', row.id).select('id');
        check(
          `${actor.email} updates ${row.table} of ${row.owner}`,
          writable(row, actor.id),
          (data ?? []).length === 1,
        );
      } else if (
        action < 0.65 &&
        rows.some((r) => ownTables.includes(r.table as (typeof ownTables)[number]))
      ) {
        const row = pick(
          rows.filter((r) => ownTables.includes(r.table as (typeof ownTables)[number])),
        );
        await actor.db.from(row.table).delete().eq('id', row.id);
        const gone = !(await exists(row.table, row.id));
        check(`${actor.email} deletes ${row.table} of ${row.owner}`, writable(row, actor.id), gone);
        if (gone) removeRow(row);
      } else if (
        action < 0.75 &&
        rows.some(
          (r) =>
            r.table.startsWith('community_') && !r.table.includes('_h') && !r.table.includes('_d'),
        )
      ) {
        const item = pick(
          rows.filter((r) => r.table === 'community_brushes' || r.table === 'community_fonts'),
        );
        const kind = item.table === 'community_brushes' ? 'brush' : 'font';
        const table = `community_${kind}_${random() < 0.5 ? 'hearts' : 'downloads'}`;
        const asOther = random() < 0.3;
        const who = asOther ? other.id : actor.id;
        const duplicate = rows.some(
          (r) => r.table === table && r.parent === item.id && r.owner === who,
        );
        const { data, error } = await actor.db
          .from(table)
          .insert({ [`${kind}_id`]: item.id, user_id: who })
          .select('id')
          .single();
        check(
          `${actor.email} records ${table} for ${asOther ? 'another' : 'self'}`,
          !asOther && !duplicate,
          error === null,
        );
        if (asOther && error?.code !== '42501')
          violations.push(`forged ${table} answered ${error?.code}`);
        if (duplicate && !asOther && error?.code !== '23505')
          violations.push(`duplicate ${table} answered ${error?.code}`);
        if (data)
          rows.push({ table, id: (data as { id: string }).id, owner: who, parent: item.id });
      } else if (action < 0.85 && rows.some((r) => r.table === 'sketches')) {
        const sketch = pick(rows.filter((r) => r.table === 'sketches'));
        if (random() < 0.5) {
          const { data, error } = await actor.db
            .from('sketch_shares')
            .insert({ sketch_id: sketch.id, sender_id: actor.id, recipient_id: other.id })
            .select('id')
            .single();
          check(
            `${actor.email} shares a sketch of ${sketch.owner}`,
            sketch.owner === actor.id,
            error === null,
          );
          if (data)
            rows.push({
              table: 'sketch_shares',
              id: (data as { id: string }).id,
              owner: actor.id,
              parent: sketch.id,
              other: other.id,
            });
        } else {
          const token = step.toString(16).padStart(32, '0');
          const { data, error } = await actor.db
            .from('sketch_public_links')
            .insert({ sketch_id: sketch.id, user_id: actor.id, token, enabled: true })
            .select('id')
            .single();
          const taken = rows.some(
            (r) => r.table === 'sketch_public_links' && r.parent === sketch.id,
          );
          check(
            `${actor.email} links a sketch of ${sketch.owner}`,
            sketch.owner === actor.id && !taken,
            error === null,
          );
          if (data)
            rows.push({
              table: 'sketch_public_links',
              id: (data as { id: string }).id,
              owner: actor.id,
              parent: sketch.id,
            });
        }
      } else if (rows.some((r) => r.table === 'sketches')) {
        const sketch = pick(rows.filter((r) => r.table === 'sketches'));
        const created = await post(actor, 'live-session', {
          action: 'createOrGet',
          sketchId: sketch.id,
        });
        check(
          `${actor.email} starts a session on a sketch of ${sketch.owner}`,
          sketch.owner === actor.id,
          created.error === undefined,
        );
        if (created.error) continue;
        const sessionId = created.sessionId as string;
        if (!sessions.has(sessionId)) {
          sessions.set(sessionId, {
            host: actor.id,
            sketch: sketch.id,
            token: created.token as string,
            members: new Set([actor.id]),
            active: true,
          });
          rows.push({
            table: 'sketch_live_sessions',
            id: sessionId,
            owner: actor.id,
            parent: sketch.id,
          });
          const { data } = await service
            .from('sketch_live_participants')
            .select('id')
            .eq('session_id', sessionId);
          for (const p of data ?? [])
            rows.push({
              table: 'sketch_live_participants',
              id: (p as { id: string }).id,
              owner: actor.id,
              parent: sessionId,
            });
        }
        const session = sessions.get(sessionId)!;
        const outsider = await post(other, 'live-session', { action: 'participants', sessionId });
        check(
          `${other.email} lists participants`,
          session.members.has(other.id),
          outsider.error === undefined,
        );
        if (random() < 0.5) {
          const invite = await post(actor, 'live-session', {
            action: 'invite',
            sessionId,
            email: other.email,
          });
          check(`${actor.email} invites`, true, invite.error === undefined);
          const { data } = await service
            .from('sketch_live_invites')
            .select('id')
            .eq('session_id', sessionId)
            .eq('recipient_id', other.id);
          for (const i of data ?? []) {
            const id = (i as { id: string }).id;
            if (!rows.some((r) => r.id === id))
              rows.push({
                table: 'sketch_live_invites',
                id,
                owner: actor.id,
                parent: sessionId,
                other: other.id,
              });
          }
        } else {
          const joined = await post(other, 'live-session', {
            action: 'join',
            token: session.token,
          });
          check(`${other.email} joins`, true, joined.error === undefined);
          if (!session.members.has(other.id)) {
            session.members.add(other.id);
            const { data } = await service
              .from('sketch_live_participants')
              .select('id')
              .eq('session_id', sessionId)
              .eq('user_id', other.id);
            rows.push({
              table: 'sketch_live_participants',
              id: (data![0] as { id: string }).id,
              owner: other.id,
              parent: sessionId,
            });
          }
          const content = await other.db.from('sketches').select('id').eq('id', sketch.id);
          check(`${other.email} reads the live sketch`, true, (content.data ?? []).length === 1);
        }
      }
    }
    console.log(
      `randomized access: ${operations} operations checked, ${violations.length} violations`,
    );
    expect(violations).toEqual([]);
    expect(operations).toBeGreaterThan(300);
  });
});
