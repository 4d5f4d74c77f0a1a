// The real program (build/bin/quillmoth, WebKitGTK) on a virtual X desktop of its own, pointed
// at a given backend and driven through WebKitWebDriver, as the host's GUI tests drive it.
import { spawn, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { binDir, makeTempDir } from '../harness';
import { openWithCleanup, type Closable } from './cleanup';

const WAIT_MS = 60_000;
// Between two looks at a condition that is not met yet (a bounded poll, as the host tests do).
const POLL_MS = 50;

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as net.AddressInfo;
      server.close(() => resolve(port));
    });
  });
}

function stopProcess(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once('exit', () => resolve());
    child.kill('SIGTERM');
  });
}

/** Starts Xvfb on a display it picks itself; answers the display name once it accepts clients. */
function startDisplay(onClose: (stop: () => Promise<void>) => void): Promise<string> {
  const server = spawn(
    '/usr/bin/Xvfb',
    ['-displayfd', '3', '-screen', '0', '1440x900x24', '-nolisten', 'tcp', '-br', '-noreset'],
    { stdio: ['ignore', 'ignore', 'inherit', 'pipe'] },
  );
  onClose(() => stopProcess(server));
  const ready = server.stdio[3];
  if (!ready) throw new Error('Xvfb has no display descriptor');
  return new Promise((resolve, reject) => {
    let text = '';
    ready.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    server.once('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
}

/** Retries `attempt` until it answers a value or the wait is over. */
async function until<T>(attempt: () => Promise<T | undefined>, what: string): Promise<T> {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    try {
      const value = await attempt();
      if (value !== undefined) return value;
    } catch {
      // not ready yet
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise<void>((resolve) => setTimeout(resolve, POLL_MS));
  }
}

export interface DesktopProgram extends Closable {
  /** Runs `script` (a function body) in the program's page; answers its return value. */
  execute<T>(script: string, ...args: unknown[]): Promise<T>;
  /** Runs `script` whose last argument is the completion callback. */
  executeAsync<T>(script: string, ...args: unknown[]): Promise<T>;
  /** The program's home folder (data, settings, exports). */
  home: string;
}

/** The program on its own desktop with `QUILLMOTH_BACKEND_URL` (and web base) at `backendUrl`. */
export function startDesktopProgram(backendUrl: string): Promise<DesktopProgram> {
  return openWithCleanup(async (onClose) => {
    const home = makeTempDir('program-home');
    onClose(async () => fs.rmSync(home, { recursive: true, force: true }));
    const runtime = path.join(home, 'runtime');
    fs.mkdirSync(runtime, { mode: 0o700 });
    const display = await startDisplay(onClose);
    const env = {
      ...process.env,
      DISPLAY: display,
      GDK_BACKEND: 'x11',
      NO_AT_BRIDGE: '1',
      HOME: home,
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_RUNTIME_DIR: runtime,
      QUILLMOTH_OAUTH_CALLBACK_PORT: String(await freePort()),
    };
    const windowManager = spawn('/usr/bin/openbox', ['--sm-disable'], { env, stdio: 'ignore' });
    onClose(() => stopProcess(windowManager));
    const inspectorPort = await freePort();
    const program = spawn(path.join(binDir, 'quillmoth'), ['--automation'], {
      env: {
        ...env,
        QUILLMOTH_BACKEND_URL: backendUrl,
        QUILLMOTH_WEB_BASE_URL: backendUrl,
        WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
      },
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    onClose(() => stopProcess(program));
    const driverPort = await freePort();
    const driver = spawn(
      '/usr/bin/WebKitWebDriver',
      [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`],
      { env, stdio: 'ignore' },
    );
    onClose(() => stopProcess(driver));

    const base = `http://127.0.0.1:${driverPort}/session`;
    const post = async (url: string, body: unknown): Promise<unknown> => {
      const answer = await fetch(url, { method: 'POST', body: JSON.stringify(body) });
      const parsed = (await answer.json()) as { value: unknown };
      if (!answer.ok) throw new Error(`WebDriver ${url}: ${JSON.stringify(parsed.value)}`);
      return parsed.value;
    };
    const capabilities = {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: '/bin/false' } } },
    };
    const session = await until(async () => {
      const value = (await post(base, capabilities)) as { sessionId?: string };
      return value.sessionId;
    }, 'a WebDriver session on the program');
    onClose(async () => {
      await fetch(`${base}/${session}`, { method: 'DELETE' }).catch(() => undefined);
    });
    const execute = <T>(script: string, ...args: unknown[]) =>
      post(`${base}/${session}/execute/sync`, { script, args }) as Promise<T>;
    const executeAsync = <T>(script: string, ...args: unknown[]) =>
      post(`${base}/${session}/execute/async`, { script, args }) as Promise<T>;
    await until(
      async () =>
        (await execute<boolean>(
          "return document.readyState === 'complete' && window.__QUILLMOTH_HOST__ === true;",
        )) || undefined,
      "the program's page",
    );
    return { execute, executeAsync, home };
  });
}

/** Waits until `check` (a function body run in the program's page) answers true. */
export function waitInProgram(
  program: DesktopProgram,
  check: string,
  what: string,
  ...args: unknown[]
): Promise<true> {
  return until(async () => (await program.execute<boolean>(check, ...args)) || undefined, what);
}
