// Who may hear and speak on a live session's channels and on a user's inbox, through the real
// client library against the real backend.
import type { RealtimeChannel } from "@supabase/supabase-js";
import { describe, expect, it } from "vitest";
import {
  channelBackendForFile,
  cloudSketch,
  Inbox,
  subscribed,
  webApi,
  type SignedInUser,
} from "./channelSupport";

const channels = channelBackendForFile();
const liveSession = (token: string, body: Record<string, unknown>) =>
  webApi(channels.backend, token, "live-session", body);
const privately = { config: { private: true } };

interface Wire {
  topic: string;
  event: string;
  payload: { event?: string };
}
interface SocketInternals {
  socketAdapter: { onMessage(callback: (message: Wire) => void): void };
  push(message: {
    topic: string;
    event: string;
    payload: unknown;
    ref: string;
  }): void;
}
const internals = (user: SignedInUser) =>
  user.supabase.realtime as unknown as SocketInternals;

/** Every message of `event` that reaches the user's socket, whichever channel it names. */
function wireLog(user: SignedInUser, event = "broadcast"): Inbox<Wire> {
  const log = new Inbox<Wire>();
  internals(user).socketAdapter.onMessage((message) => {
    if (message.event === event) log.push(message);
  });
  return log;
}

/** A public channel both users hear: a marker sent on it after a message arrives after it too. */
async function markerChannel(name: string, ...users: SignedInUser[]) {
  return Promise.all(users.map((u) => subscribed(u.supabase.channel(name))));
}

function refusal(channel: RealtimeChannel): Promise<string> {
  return new Promise((resolve) => {
    channel.subscribe((status, error) => {
      if (status === "CHANNEL_ERROR") resolve(error?.message ?? status);
    });
  });
}

async function startSession(host: SignedInUser) {
  const sketchId = await cloudSketch(host.supabase);
  const session = await liveSession(host.accessToken, {
    action: "createOrGet",
    sketchId,
  });
  return { sessionId: session.sessionId as string, token: session.token };
}

describe("a live session's channels", () => {
  it("are refused to users who are not participants and to public joins", async () => {
    const host = await channels.user();
    const outsider = await channels.user();
    const { sessionId } = await startSession(host);
    await subscribed(
      host.supabase.channel(`live:session:${sessionId}`, privately),
    );
    for (const name of [
      `live:session:${sessionId}`,
      `live-participants:${sessionId}`,
    ]) {
      expect(
        await refusal(outsider.supabase.channel(name, privately)),
      ).toContain("Only the participants of this live session");
    }
    expect(
      await refusal(host.supabase.channel(`live-session-status:${sessionId}`)),
    ).toContain("must be joined as a private channel");
  });

  it("stop carrying anything to or from a participant the host removed", async () => {
    const host = await channels.user();
    const guest = await channels.user();
    const { sessionId, token } = await startSession(host);
    expect(
      (await liveSession(guest.accessToken, { action: "join", token })).error,
    ).toBeUndefined();
    const topic = `live:session:${sessionId}`;
    const atHost = new Inbox<unknown>();
    const hostChannel = await subscribed(
      host.supabase
        .channel(topic, privately)
        .on("broadcast", { event: "stroke:begin" }, ({ payload }) =>
          atHost.push(payload),
        ),
    );
    const guestChannel = await subscribed(
      guest.supabase.channel(topic, privately),
    );
    await guestChannel.send({
      type: "broadcast",
      event: "stroke:begin",
      payload: { n: 1 },
    });
    await atHost.until((items) => items.length === 1);

    const closes = wireLog(guest, "phx_close");
    const toGuest = wireLog(guest);
    const [hostMarker, guestMarker] = await markerChannel(
      `marker:${sessionId}`,
      host,
      guest,
    );
    const heardByGuest = new Inbox<string>();
    guestMarker!.on("broadcast", { event: "marker" }, () =>
      heardByGuest.push("marker"),
    );
    const heardByHost = new Inbox<string>();
    hostMarker!.on("broadcast", { event: "marker" }, () =>
      heardByHost.push("marker"),
    );
    expect(
      (
        await liveSession(host.accessToken, {
          action: "kick",
          sessionId,
          participantUserId: guest.userId,
        })
      ).error,
    ).toBeUndefined();
    await closes.until((items) =>
      items.some((m) => m.topic === `realtime:${topic}`),
    );

    // The guest injects a stroke on the raw socket, then a marker; the host hears only the marker.
    internals(guest).push({
      topic: `realtime:${topic}`,
      event: "broadcast",
      payload: { type: "broadcast", event: "stroke:begin", payload: { n: 2 } },
      ref: "injected",
    });
    await guestMarker!.send({
      type: "broadcast",
      event: "marker",
      payload: {},
    });
    await heardByHost.until((items) => items.length === 1);
    expect(atHost.items).toHaveLength(1);

    // The host draws, then sends a marker; nothing of the session reaches the guest's socket.
    await hostChannel.send({
      type: "broadcast",
      event: "stroke:begin",
      payload: { n: 3 },
    });
    await hostMarker!.send({ type: "broadcast", event: "marker", payload: {} });
    await heardByGuest.until((items) => items.length === 1);
    expect(toGuest.items.map((m) => m.topic)).toEqual([
      `realtime:marker:${sessionId}`,
    ]);
    await guest.supabase.removeChannel(guestChannel);
    expect(await refusal(guest.supabase.channel(topic, privately))).toContain(
      "Only the participants of this live session",
    );
  });
});

describe("an inbox channel", () => {
  it("is heard only by its owner, and others may only send it notices", async () => {
    const owner = await channels.user();
    const sender = await channels.user();
    const name = `user-inbox:${owner.userId}`;
    const atOwner = new Inbox<string>();
    const ownerChannel = await subscribed(
      owner.supabase
        .channel(name, { config: { private: true, broadcast: { self: true } } })
        .on("broadcast", { event: "*" }, ({ event }) => atOwner.push(event)),
    );
    const senderChannel = await subscribed(
      sender.supabase.channel(name, {
        config: { private: true, broadcast: { ack: true } },
      }),
    );
    // Listening on the socket works once it is open.
    const toSender = wireLog(sender);
    expect(
      await senderChannel.send({
        type: "broadcast",
        event: "stroke:begin",
        payload: {},
      }),
    ).toBe("error");
    expect(
      await senderChannel.send({
        type: "broadcast",
        event: "live-invite",
        payload: {},
      }),
    ).toBe("ok");
    await atOwner.until((events) => events.length === 1);
    expect(atOwner.items).toEqual(["live-invite"]);

    // The sender, though joined, hears nothing the owner's inbox gets.
    const [ownerMarker] = await markerChannel(
      `marker:${owner.userId}`,
      owner,
      sender,
    );
    await ownerChannel.send({
      type: "broadcast",
      event: "sketch-share",
      payload: {},
    });
    await ownerMarker!.send({
      type: "broadcast",
      event: "marker",
      payload: {},
    });
    await atOwner.until((events) => events.length === 2);
    await toSender.until((items) => items.length === 1);
    expect(toSender.items.map((m) => m.topic)).toEqual([
      `realtime:marker:${owner.userId}`,
    ]);
    await sender.supabase.removeChannel(senderChannel);
    expect(
      await refusal(sender.supabase.channel(`user-inbox:${owner.userId}`)),
    ).toContain("must be joined as a private channel");
  });
});
