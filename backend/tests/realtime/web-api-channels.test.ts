// The inbox and live-session change channels, fed by the web API's writes.
import type { SupabaseClient } from "@supabase/supabase-js";
import { describe, expect, it } from "vitest";
import { uniqueEmail } from "../client/backend";
import {
  channelBackendForFile,
  cloudSketch,
  Inbox,
  subscribed,
  webApi,
  type Answer,
  type SignedInUser,
} from "./channelSupport";

const channels = channelBackendForFile();

const post = (token: string, endpoint: string, body: unknown) =>
  webApi(channels.backend, token, endpoint, body);

interface Change {
  eventType: string;
  table: string;
  new: Record<string, unknown>;
  old: Record<string, unknown>;
}

// Changes to the rows of one table, as far as the user may read them.
interface Watched {
  event: "*" | "INSERT" | "UPDATE" | "DELETE";
  table: string;
  filter?: string;
}

function changesChannel(
  supabase: SupabaseClient,
  inbox: Inbox<Change>,
  name: string,
  ...watched: Watched[]
) {
  // A live session's channels are private; the inbox's change channel is not.
  const channel = supabase.channel(name, {
    config: { private: name.startsWith("live-") },
  });
  for (const changes of watched) {
    channel.on("postgres_changes", { schema: "public", ...changes }, (change) =>
      inbox.push(change as unknown as Change),
    );
  }
  return subscribed(channel);
}

// The change channel of the inbox: invites inserted or updated, shares inserted.
const inboxChannel = (user: SignedInUser, inbox: Inbox<Change>) =>
  changesChannel(
    user.supabase,
    inbox,
    `incoming-sketch-db:${user.userId}`,
    { event: "INSERT", table: "sketch_live_invites" },
    { event: "UPDATE", table: "sketch_live_invites" },
    { event: "INSERT", table: "sketch_shares" },
    { event: "INSERT", table: "sketches" },
  );

const sessionStatusChannel = (
  user: SignedInUser,
  sessionId: string,
  inbox: Inbox<Change>,
) =>
  changesChannel(user.supabase, inbox, `live-session-status:${sessionId}`, {
    event: "UPDATE",
    table: "sketch_live_sessions",
    filter: `id=eq.${sessionId}`,
  });

describe("the inbox channels", () => {
  it("tell the recipient, and nobody else, of invites and shares", async () => {
    const guestEmail = uniqueEmail("guest");
    const host = await channels.user();
    const guest = await channels.user(guestEmail);
    const outsider = await channels.user();
    const atGuest = new Inbox<Change>();
    const atOutsider = new Inbox<Change>();
    await inboxChannel(guest, atGuest);
    await inboxChannel(outsider, atOutsider);
    const notified = new Inbox<string>();
    await subscribed(
      guest.supabase
        .channel(`user-inbox:${guest.userId}`, { config: { private: true } })
        .on("broadcast", { event: "live-invite" }, () =>
          notified.push("live-invite"),
        ),
    );

    const sketchId = await cloudSketch(host.supabase);
    const session = await post(host.accessToken, "live-session", {
      action: "createOrGet",
      sketchId,
    });
    const invite = await post(host.accessToken, "live-session", {
      action: "invite",
      sessionId: session.sessionId,
      email: guestEmail,
    });
    expect(invite.error).toBeUndefined();
    const notify = await subscribed(
      host.supabase.channel(`user-inbox:${guest.userId}`, {
        config: { private: true },
      }),
    );
    await notify.send({ type: "broadcast", event: "live-invite", payload: {} });
    await notified.until((events) => events.length === 1);

    const [inserted] = await atGuest.until((items) => items.length >= 1);
    expect(inserted).toMatchObject({
      eventType: "INSERT",
      table: "sketch_live_invites",
      new: {
        recipient_id: guest.userId,
        sender_id: host.userId,
        status: "pending",
      },
    });
    const list = (await post(guest.accessToken, "inbox", {
      action: "list",
    })) as unknown as Answer[];
    await post(guest.accessToken, "inbox", {
      action: "respondLive",
      inviteId: list[0]!.id,
      accept: false,
    });
    const [, updated] = await atGuest.until((items) => items.length >= 2);
    expect(updated).toMatchObject({
      eventType: "UPDATE",
      table: "sketch_live_invites",
    });
    expect(updated!.new.status).not.toBe("pending");

    const shared = await post(host.accessToken, "inbox", {
      action: "share",
      sketchId,
      email: guestEmail,
    });
    expect(shared.error).toBeUndefined();
    const [, , share] = await atGuest.until((items) => items.length >= 3);
    expect(share).toMatchObject({
      eventType: "INSERT",
      table: "sketch_shares",
      new: { recipient_id: guest.userId, sketch_id: sketchId },
    });

    // The outsider's own new sketch arrives after everything above was written: nothing of the
    // invite or the share reached it.
    await cloudSketch(outsider.supabase);
    await atOutsider.until((items) => items.length >= 1);
    expect(atOutsider.items.map((c) => c.table)).toEqual(["sketches"]);
  });
});

describe("the live-session change channels", () => {
  it("report participants joining and leaving and the session ending", async () => {
    const host = await channels.user();
    const guest = await channels.user();
    const sketchId = await cloudSketch(host.supabase);
    const session = await post(host.accessToken, "live-session", {
      action: "createOrGet",
      sketchId,
    });
    const sessionId = session.sessionId as string;

    const participants = new Inbox<Change>();
    await changesChannel(
      host.supabase,
      participants,
      `live-participants:${sessionId}`,
      {
        event: "*",
        table: "sketch_live_participants",
        filter: `session_id=eq.${sessionId}`,
      },
    );
    const joined = await post(guest.accessToken, "live-session", {
      action: "join",
      token: session.token,
    });
    expect(joined.error).toBeUndefined();
    const statuses = new Inbox<Change>();
    await sessionStatusChannel(guest, sessionId, statuses);

    await participants.until((items) =>
      items.some(
        (c) => c.eventType === "INSERT" && c.new.user_id === guest.userId,
      ),
    );
    await post(host.accessToken, "live-session", {
      action: "kick",
      sessionId,
      participantUserId: guest.userId,
    });
    await participants.until((items) =>
      items.some(
        (c) => c.eventType === "DELETE" && c.old.user_id === guest.userId,
      ),
    );

    // The guest was removed, so it may no longer read the session row; the host still may.
    const hostStatuses = new Inbox<Change>();
    await sessionStatusChannel(host, sessionId, hostStatuses);
    await post(host.accessToken, "live-session", { action: "end", sessionId });
    const [ended] = await hostStatuses.until((items) =>
      items.some((c) => c.new.status === "ended"),
    );
    expect(ended).toMatchObject({
      eventType: "UPDATE",
      new: { id: sessionId },
    });
    expect(statuses.items.filter((c) => c.new.status === "ended")).toEqual([]);
  });
});
