// Realtime channels against the real backend through the real client library.
import { createHmac } from "node:crypto";
import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { channelBackendForFile, Inbox, subscribed } from "./channelSupport";

const channels = channelBackendForFile();
interface SocketInternals {
  socketAdapter: { socket: { conn: { terminate(): void } } };
}

describe("broadcast", () => {
  it("reaches the other subscribers but not the sender, in order", async () => {
    const alice = await channels.user();
    const bob = await channels.user();
    const atAlice = new Inbox<unknown>();
    const atBob = new Inbox<unknown>();
    const config = { config: { broadcast: { self: false } } };
    const aliceChannel = await subscribed(
      alice.supabase
        .channel("room:b1", config)
        .on("broadcast", { event: "stroke:points" }, ({ payload }) =>
          atAlice.push(payload),
        ),
    );
    await subscribed(
      bob.supabase
        .channel("room:b1", config)
        .on("broadcast", { event: "stroke:points" }, ({ payload }) =>
          atBob.push(payload),
        ),
    );
    for (let n = 0; n < 5; n += 1) {
      await aliceChannel.send({
        type: "broadcast",
        event: "stroke:points",
        payload: {
          userId: alice.userId,
          n,
          points: [{ x: n, y: 2, pressure: 0.5, time: n }],
        },
      });
    }
    await atBob.until((items) => items.length === 5);
    expect(atBob.items.map((p) => (p as { n: number }).n)).toEqual([
      0, 1, 2, 3, 4,
    ]);

    // A sender that asks for its own messages gets them, and an acknowledged send resolves ok.
    const echo = new Inbox<unknown>();
    const selfChannel = await subscribed(
      alice.supabase
        .channel("notes:b2", {
          config: { broadcast: { self: true, ack: true } },
        })
        .on("broadcast", { event: "note" }, ({ payload }) =>
          echo.push(payload),
        ),
    );
    expect(
      await selfChannel.send({
        type: "broadcast",
        event: "note",
        payload: {},
      }),
    ).toBe("ok");
    await echo.until((items) => items.length === 1);
    expect(atAlice.items).toEqual([]);
  });
});

describe("presence", () => {
  it("syncs, joins and leaves, also when a socket drops without leaving", async () => {
    const host = await channels.user();
    const guest = await channels.user();
    const leaves = new Inbox<string>();
    const joins = new Inbox<string>();
    const hostChannel = host.supabase
      .channel("room:p1", {
        config: { presence: { key: host.userId } },
      })
      .on("presence", { event: "join" }, ({ key }) => joins.push(key))
      .on("presence", { event: "leave" }, ({ key }) => leaves.push(key));
    await subscribed(hostChannel);
    await hostChannel.track({ userId: host.userId, displayName: "Host" });
    await joins.until((keys) => keys.includes(host.userId));

    const synced = new Inbox<number>();
    const guestChannel = guest.supabase
      .channel("room:p1", {
        config: { presence: { key: guest.userId } },
      })
      .on("presence", { event: "sync" }, () =>
        synced.push(Object.keys(guestChannel.presenceState()).length),
      );
    await subscribed(guestChannel);
    await synced.until((counts) => counts.includes(1));
    expect(guestChannel.presenceState()[host.userId]?.[0]).toMatchObject({
      displayName: "Host",
    });

    await guestChannel.track({ userId: guest.userId, displayName: "Guest" });
    await joins.until((keys) => keys.includes(guest.userId));
    await guestChannel.untrack();
    await leaves.until((keys) => keys.includes(guest.userId));

    await guestChannel.track({ userId: guest.userId, displayName: "Guest" });
    await joins.until(
      (keys) => keys.filter((k) => k === guest.userId).length === 2,
    );
    // The guest's connection is cut without a leave; the host still sees the guest go.
    (
      guest.supabase.realtime as unknown as SocketInternals
    ).socketAdapter.socket.conn.terminate();
    await guest.supabase.realtime.disconnect();
    await leaves.until(
      (keys) => keys.filter((k) => k === guest.userId).length === 2,
    );
    expect(Object.keys(hostChannel.presenceState())).toEqual([host.userId]);
  });
});

describe("database changes", () => {
  it("deliver inserts and updates to matching subscriptions of users who may read the row", async () => {
    const alice = await channels.user();
    const bob = await channels.user();
    type Change = {
      eventType: string;
      new: Record<string, unknown>;
      old: Record<string, unknown>;
    };
    const atAlice = new Inbox<Change>();
    const atBob = new Inbox<Change>();
    const filter = `user_id=eq.${alice.userId}`;
    for (const [who, inbox] of [
      [alice, atAlice],
      [bob, atBob],
    ] as const) {
      await subscribed(
        who.supabase
          .channel(`sketches:${who.userId}`)
          .on(
            "postgres_changes",
            { event: "INSERT", schema: "public", table: "sketches", filter },
            (c) => inbox.push(c as unknown as Change),
          )
          .on(
            "postgres_changes",
            { event: "UPDATE", schema: "public", table: "sketches", filter },
            (c) => inbox.push(c as unknown as Change),
          ),
      );
    }
    // Bob also listens to every new sketch he may read, to show when his feed has caught up.
    const bobsOwn = new Inbox<Change>();
    await subscribed(
      bob.supabase
        .channel("all-sketches")
        .on(
          "postgres_changes",
          { event: "INSERT", schema: "public", table: "sketches" },
          (c) => bobsOwn.push(c as unknown as Change),
        ),
    );

    const row = { title: "Harbour", width: 800, height: 600 };
    const inserted = await alice.supabase
      .from("sketches")
      .insert(row)
      .select("id")
      .single();
    expect(inserted.error).toBeNull();
    const id = (inserted.data as { id: string }).id;
    const updated = await alice.supabase
      .from("sketches")
      .update({ title: "Harbour at night" })
      .eq("id", id)
      .eq("user_id", alice.userId);
    expect(updated.error).toBeNull();
    await bob.supabase.from("sketches").insert({ ...row, title: "Bob's" });

    const changes = await atAlice.until((items) => items.length === 2);
    expect(changes[0]).toMatchObject({
      eventType: "INSERT",
      schema: "public",
      table: "sketches",
      new: { id, title: "Harbour", user_id: alice.userId },
    });
    expect(changes[1]).toMatchObject({
      eventType: "UPDATE",
      new: { id, title: "Harbour at night" },
      old: { id, title: "Harbour" },
    });
    expect(
      typeof (changes[0] as unknown as { commit_timestamp: string })
        .commit_timestamp,
    ).toBe("string");
    // Changes reach each socket in write order, so Bob's own insert comes after Alice's rows.
    await bobsOwn.until((items) => items.length === 1);
    expect(bobsOwn.items[0]?.new.title).toBe("Bob's");
    expect(atBob.items).toEqual([]);
  });
});

describe("access tokens", () => {
  it("refuses a join with an expired token", async () => {
    const alice = await channels.user();
    const secrets = JSON.parse(
      readFileSync(path.join(channels.backend.dataDir, "secrets.json"), "utf8"),
    ) as { jwtSecret: string };
    const claims = JSON.parse(
      Buffer.from(alice.accessToken.split(".")[1]!, "base64url").toString(),
    ) as Record<string, unknown>;
    const encode = (value: unknown) =>
      Buffer.from(JSON.stringify(value)).toString("base64url");
    const body = `${encode({ alg: "HS256", typ: "JWT" })}.${encode({
      ...claims,
      exp: Math.floor(Date.now() / 1000) - 60,
    })}`;
    const signature = createHmac("sha256", secrets.jwtSecret)
      .update(body)
      .digest("base64url");
    await alice.supabase.realtime.setAuth(`${body}.${signature}`);
    const refusal = await new Promise<Error | undefined>((resolve) => {
      alice.supabase.channel("expired").subscribe((status, error) => {
        if (status === "CHANNEL_ERROR") resolve(error);
      });
    });
    expect(refusal?.message).toContain("Token has expired");
  });
});
