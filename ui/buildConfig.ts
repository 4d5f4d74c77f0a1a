// Reads the settings of the build: config/quillmoth.json, overridden key by key by
// config/quillmoth.local.json (written by `make run`) and then by QUILLMOTH_* environment variables
// (used by tests that start their own backend). The native build reads the same files.
import fs from 'node:fs';
import path from 'node:path';

export interface BuildConfig {
  productName: string;
  version: string;
  identifier: string;
  backendUrl: string;
  publishableKey: string;
  webBaseUrl: string;
  updateEndpoint: string;
  updatePublicKey: string;
  devServerPort: number;
}

type StoredConfig = Omit<BuildConfig, 'updateEndpoint'>;

function readJson(file: string): Partial<StoredConfig> {
  if (!fs.existsSync(file)) return {};
  return JSON.parse(fs.readFileSync(file, 'utf8')) as Partial<StoredConfig>;
}

function fromEnvironment(env: NodeJS.ProcessEnv): Partial<StoredConfig> {
  const overrides: Partial<StoredConfig> = {};
  if (env.QUILLMOTH_BACKEND_URL) overrides.backendUrl = env.QUILLMOTH_BACKEND_URL;
  if (env.QUILLMOTH_WEB_BASE_URL) overrides.webBaseUrl = env.QUILLMOTH_WEB_BASE_URL;
  return overrides;
}

export function loadBuildConfig(
  repoRoot: string,
  env: NodeJS.ProcessEnv = process.env,
): BuildConfig {
  const configDir = path.join(repoRoot, 'config');
  const stored = {
    ...readJson(path.join(configDir, 'quillmoth.json')),
    ...readJson(path.join(configDir, 'quillmoth.local.json')),
    ...fromEnvironment(env),
  } as StoredConfig;
  return { ...stored, updateEndpoint: `${stored.webBaseUrl}/desktop/update.json` };
}
