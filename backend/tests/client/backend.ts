// Starts the real quillmoth-backend on a free port with a fresh data folder, for client tests.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import {
  createClient,
  type SupabaseClient,
  type SupabaseClientOptions,
} from "@supabase/supabase-js";
import { afterAll, beforeAll } from "vitest";
import ws from "ws";
import { postgresArgs } from "./postgres";

const repoRoot = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../../..",
);
export const backendBinary = path.join(repoRoot, "build/bin/quillmoth-backend");
type RealtimeTransport = NonNullable<
  NonNullable<SupabaseClientOptions<"public">["realtime"]>["transport"]
>;
// Node 20 has no WebSocket; `ws` speaks the same interface, its typings differ only in overloads.
const transport = ws as unknown as RealtimeTransport;

export const publishableKey =
  "sb_publishable_test_0123456789abcdefghijklmnopqrs";

export interface Backend {
  url: string;
  dataDir: string;
  serviceKey: string;
  process: ChildProcess;
  stop(): Promise<void>;
  kill(): Promise<void>;
}

export async function startBackend(
  extraArgs: string[] = [],
  dataDir = mkdtempSync(path.join(tmpdir(), "qm-backend-")),
): Promise<Backend> {
  const child = spawn(
    backendBinary,
    [
      "--port",
      "0",
      "--data-dir",
      dataDir,
      "--publishable-key",
      publishableKey,
      ...postgresArgs(dataDir),
      ...extraArgs,
    ],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  const stderr: string[] = [];
  child.stderr?.on("data", (chunk: Buffer) => stderr.push(chunk.toString()));
  const lines = createInterface({ input: child.stdout! });
  const url = await new Promise<string>((resolve, reject) => {
    lines.once("line", (line) => {
      const match = /listening on (http:\/\/\S+)/.exec(line);
      if (match) resolve(match[1]!);
      else reject(new Error(`unexpected first line: ${line}`));
    });
    child.once("exit", (code) =>
      reject(new Error(`backend exited ${code}: ${stderr.join("")}`)),
    );
  });
  const secrets = JSON.parse(
    readFileSync(path.join(dataDir, "secrets.json"), "utf8"),
  ) as {
    serviceKey: string;
  };
  const exited = new Promise<void>((resolve) =>
    child.once("exit", () => resolve()),
  );
  return {
    url,
    dataDir,
    serviceKey: secrets.serviceKey,
    process: child,
    async stop() {
      child.kill("SIGTERM");
      await exited;
      rmSync(dataDir, { recursive: true, force: true });
    },
    async kill() {
      child.kill("SIGKILL");
      await exited;
    },
  };
}

/**
 * A backend started before the file's tests and stopped after them. The handle is filled in when
 * the tests start, so tests and hooks read it, the file's top level must not.
 */
export function backendForFile(extraArgs: string[] = []): Backend {
  // Empty until beforeAll has run, which is before anything may read it.
  const handle = {} as Backend;
  let started: Backend | undefined;
  beforeAll(async () => {
    started = await startBackend(extraArgs);
    Object.assign(handle, started);
  });
  afterAll(async () => {
    await started?.stop();
  });
  return handle;
}

export function client(backend: Backend): SupabaseClient {
  return createClient(backend.url, publishableKey, {
    auth: {
      persistSession: false,
      autoRefreshToken: false,
      detectSessionInUrl: false,
    },
    realtime: { transport },
  });
}

export function serviceClient(backend: Backend): SupabaseClient {
  return createClient(backend.url, backend.serviceKey, {
    auth: {
      persistSession: false,
      autoRefreshToken: false,
      detectSessionInUrl: false,
    },
    realtime: { transport },
  });
}

let counter = 0;
export function uniqueEmail(prefix = "user"): string {
  counter += 1;
  return `${prefix}${counter}-${Date.now()}@example.com`;
}

// A signed-in client for a new account.
export async function signedInClient(
  backend: Backend,
  email = uniqueEmail(),
): Promise<{ supabase: SupabaseClient; userId: string; accessToken: string }> {
  const supabase = client(backend);
  const { data, error } = await supabase.auth.signUp({
    email,
    password: "correct horse",
  });
  if (error || !data.session || !data.user)
    throw error ?? new Error("no session");
  return {
    supabase,
    userId: data.user.id,
    accessToken: data.session.access_token,
  };
}
