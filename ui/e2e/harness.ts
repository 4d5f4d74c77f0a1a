// Shared pieces of the end-to-end runs: the real backend program, the page built against it, a
// static server for the built page, and the system Chromium driven by playwright-core.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { chromium, type Browser, type Page } from 'playwright-core';
import { openWithCleanup, type Closable } from './support/cleanup';

export const repoRoot = path.resolve(__dirname, '../..');
export const binDir = path.join(repoRoot, 'build', 'bin');

export function makeTempDir(prefix: string): string {
  return fs.mkdtempSync(path.join(os.tmpdir(), `quillmoth-${prefix}-`));
}

export interface RunningBackend {
  url: string;
  dataDir: string;
  stop(): Promise<void>;
}

function waitForExit(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => child.once('exit', () => resolve()));
}

/**
 * Starts build/bin/quillmoth-backend on a free port with its data in a fresh folder, with any
 * extra options (e.g. --confirm-email).
 */
export async function startBackend(extraArgs: readonly string[] = []): Promise<RunningBackend> {
  const dataDir = makeTempDir('backend');
  const child = spawn(
    path.join(binDir, 'quillmoth-backend'),
    ['--port', '0', '--data-dir', dataDir, ...extraArgs],
    {
      stdio: ['ignore', 'pipe', 'inherit'],
    },
  );
  if (!child.stdout) throw new Error('quillmoth-backend has no standard output');
  const lines = readline.createInterface({ input: child.stdout });
  const url = await new Promise<string>((resolve, reject) => {
    child.once('exit', (code) => reject(new Error(`quillmoth-backend exited with ${code}`)));
    lines.once('line', (line) => {
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)$/.exec(line);
      if (match?.[1]) resolve(match[1]);
      else reject(new Error(`unexpected first line from quillmoth-backend: ${line}`));
    });
  });
  return {
    url,
    dataDir,
    async stop() {
      child.kill('SIGTERM');
      await waitForExit(child);
      fs.rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

/**
 * Builds the page with the given backend URL (and web-API base, when given) into a fresh folder
 * and returns that folder. The test runner's NODE_ENV=test would otherwise give the bundle
 * React's development build; `shipped` builds it as `npm run build` does.
 */
export function buildPage(backendUrl: string, webBaseUrl?: string, shipped = false): string {
  const outDir = makeTempDir('page');
  const uiDir = path.join(repoRoot, 'ui');
  const result = spawnSync(
    path.join(uiDir, 'node_modules', '.bin', 'vite'),
    ['build', '--config', 'vite.config.ts', '--logLevel', 'error'],
    {
      cwd: uiDir,
      env: {
        ...process.env,
        QUILLMOTH_BACKEND_URL: backendUrl,
        QUILLMOTH_DIST_DIR: outDir,
        ...(shipped ? { NODE_ENV: 'production' } : {}),
        ...(webBaseUrl ? { QUILLMOTH_WEB_BASE_URL: webBaseUrl } : {}),
      },
      encoding: 'utf8',
    },
  );
  if (result.status !== 0) throw new Error(`vite build failed:\n${result.stdout}${result.stderr}`);
  return outDir;
}

const contentTypes: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.woff2': 'font/woff2',
};

export interface StaticServer {
  url: string;
  close(): Promise<void>;
}

/** Serves a built page as the program does: unknown paths answer index.html. */
export async function serveDirectory(root: string): Promise<StaticServer> {
  const server = http.createServer((request, response) => {
    const requested = decodeURIComponent(new URL(request.url ?? '/', 'http://x').pathname);
    const candidate = path.normalize(path.join(root, requested));
    const inside = candidate.startsWith(root + path.sep);
    const file =
      inside && fs.existsSync(candidate) && fs.statSync(candidate).isFile()
        ? candidate
        : path.join(root, 'index.html');
    response.writeHead(200, {
      'content-type': contentTypes[path.extname(file)] ?? 'application/octet-stream',
    });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

/** Serves a built page folder; closing stops the server and removes the folder. */
export function serveBuiltPage(dir: string): Promise<StaticServer> {
  return openWithCleanup(async (onClose) => {
    onClose(() => fs.rmSync(dir, { recursive: true, force: true }));
    const server = await serveDirectory(dir);
    onClose(() => server.close());
    return { url: server.url };
  });
}

/** Launches the system Chromium headless, with a fresh profile and nothing phoning home. */
export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu-sandbox',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
    ],
  });
}

export interface OpenChromium extends Closable {
  browser: Browser;
}

/** The system Chromium as something a suite opens and closes. */
export async function openChromium(): Promise<OpenChromium> {
  const browser = await launchChromium();
  return { browser, close: () => browser.close() };
}

/** Collects the messages of the page's uncaught errors from now on. */
export function collectPageErrors(page: Page): string[] {
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  return errors;
}
