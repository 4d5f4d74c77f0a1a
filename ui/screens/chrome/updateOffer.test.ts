import { afterEach, describe, expect, it } from 'vitest';
import type { HostInternals } from '../../bridge';
import { postponeUpdate, type PreferenceStorage } from '../shell/preferences';
import { installOfferedUpdate, UPDATE_WITHDRAWN, versionToOffer } from './updateOffer';

function memoryStorage(): PreferenceStorage {
  const map = new Map<string, string>();
  return {
    getItem: (key) => map.get(key) ?? null,
    setItem: (key, value) => void map.set(key, value),
    removeItem: (key) => void map.delete(key),
  };
}

/** A stand-in for the host that answers shell calls from a table and records them. */
function installHost(answers: Record<string, () => unknown>): string[] {
  const calls: string[] = [];
  const internals: HostInternals = {
    invoke(name) {
      calls.push(name);
      const answer = answers[name];
      if (!answer) return Promise.reject(`${name} refused`);
      try {
        return Promise.resolve(answer());
      } catch (error) {
        return Promise.reject(error);
      }
    },
    listen: () => () => undefined,
    dispatch: () => undefined,
  };
  Object.assign(globalThis, { __QUILLMOTH_HOST__: true, __QUILLMOTH_INTERNALS__: internals });
  return calls;
}

afterEach(() => {
  const globals = globalThis as Record<string, unknown>;
  delete globals.__QUILLMOTH_HOST__;
  delete globals.__QUILLMOTH_INTERNALS__;
});

describe('update prompt', () => {
  it('does not offer a postponed version again, but offers a newer one', () => {
    const storage = memoryStorage();
    expect(versionToOffer({ version: '1.2.0' }, storage)).toBe('1.2.0');
    postponeUpdate('1.2.0', storage);
    expect(versionToOffer({ version: '1.2.0' }, storage)).toBe('');
    expect(versionToOffer({ version: '1.2.1' }, storage)).toBe('1.2.1');
    expect(versionToOffer(null, storage)).toBe('');
  });

  it('installs after checking again, then restarts', async () => {
    const calls = installHost({
      'shell:updater.check': () => ({ version: '1.2.1' }),
      'shell:updater.download_and_install': () => null,
      'shell:process.restart': () => null,
    });
    await installOfferedUpdate();
    expect(calls).toEqual([
      'shell:updater.check',
      'shell:updater.download_and_install',
      'shell:process.restart',
    ]);
  });

  it('reports a withdrawn release without downloading, and passes on install failures', async () => {
    const withdrawn = installHost({ 'shell:updater.check': () => null });
    await expect(installOfferedUpdate()).rejects.toThrow(UPDATE_WITHDRAWN);
    expect(withdrawn).toEqual(['shell:updater.check']);

    const refused = installHost({
      'shell:updater.check': () => ({ version: '1.2.1' }),
      'shell:updater.download_and_install': () => {
        throw "The update's signature is not valid.";
      },
    });
    await expect(installOfferedUpdate()).rejects.toBe("The update's signature is not valid.");
    expect(refused).not.toContain('shell:process.restart');
  });
});
