// What the realtime channel tests share: one backend for the file, signed-in users whose
// channels are removed after each test, and waiting for what arrives without timers.
import type { RealtimeChannel, SupabaseClient } from "@supabase/supabase-js";
import { afterEach } from "vitest";
import {
  backendForFile,
  signedInClient,
  type Backend,
} from "../client/backend";

export type SignedInUser = Awaited<ReturnType<typeof signedInClient>>;

export interface ChannelBackend {
  /** The backend of the file, running from the first test on. */
  readonly backend: Backend;
  /** A new signed-in account whose channels go when the test ends. */
  user(email?: string): Promise<SignedInUser>;
}

/** Starts a backend before the file's tests and stops it after them. */
export function channelBackendForFile(): ChannelBackend {
  const backend = backendForFile();
  const clients: SupabaseClient[] = [];
  afterEach(async () => {
    await Promise.all(
      clients.splice(0).map((client) => client.removeAllChannels()),
    );
  });
  return {
    backend,
    async user(email) {
      const signedIn = await signedInClient(backend, email);
      clients.push(signedIn.supabase);
      return signedIn;
    },
  };
}

/** Collects what arrives and lets a test wait until a condition holds, without timers. */
export class Inbox<T> {
  readonly items: T[] = [];
  private waiters: (() => void)[] = [];

  push(item: T): void {
    this.items.push(item);
    this.waiters.splice(0).forEach((wake) => wake());
  }

  async until(done: (items: T[]) => boolean): Promise<T[]> {
    while (!done(this.items)) {
      await new Promise<void>((resolve) => this.waiters.push(resolve));
    }
    return this.items;
  }
}

/** Subscribes the channel; answers it once the server has confirmed the subscription. */
export function subscribed(channel: RealtimeChannel): Promise<RealtimeChannel> {
  return new Promise((resolve, reject) => {
    channel.subscribe((status, error) => {
      if (status === "SUBSCRIBED") resolve(channel);
      else if (status !== "CLOSED") reject(error ?? new Error(status));
    });
  });
}

export type Answer = Record<string, unknown> & { error?: string };

/** Posts a JSON body to the web API with the user's access token. */
export async function webApi(
  backend: Backend,
  token: string,
  endpoint: string,
  body: unknown,
): Promise<Answer> {
  const response = await fetch(`${backend.url}/api/desktop/${endpoint}`, {
    method: "POST",
    headers: {
      Authorization: `Bearer ${token}`,
      "Content-Type": "application/json",
    },
    body: JSON.stringify(body),
  });
  return (await response.json()) as Answer;
}

/** A new cloud sketch of the client's user; answers its id. */
export async function cloudSketch(supabase: SupabaseClient): Promise<string> {
  const { data } = await supabase
    .from("sketches")
    .insert({ title: "Harbour", width: 64, height: 48 })
    .select("id")
    .single();
  return (data as { id: string }).id;
}
