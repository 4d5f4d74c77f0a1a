import { describe, expect, it } from 'vitest';
import type { BuildConfig } from '../buildConfig';
import { isWebAddress, withRuntimeAddresses } from './runtimeSettings';

const built: BuildConfig = {
  productName: 'Quillmoth',
  version: '0.1.5',
  identifier: 'com.quillmoth.desktop',
  backendUrl: 'http://127.0.0.1:54321',
  publishableKey: 'publishable',
  webBaseUrl: 'http://127.0.0.1:54321',
  updateEndpoint: 'http://127.0.0.1:54321/desktop/update.json',
  updatePublicKey: '',
  devServerPort: 1420,
};

describe('isWebAddress', () => {
  it.each([
    'http://127.0.0.1:40123',
    'https://sketch.example.com/base',
    'http://[::1]:8080',
    'http://example.com/a%20b',
  ])('accepts %s', (address) => {
    expect(isWebAddress(address)).toBe(true);
  });

  it.each([
    ['not text', 40123],
    ['empty', ''],
    ['a script address', 'javascript:alert(1)'],
    ['a file address', 'file:///etc/passwd'],
    ['no scheme', '127.0.0.1:54321'],
    ['a space', 'http://exa mple.com'],
    ['a line separator', 'http://example.com/\u2028'],
    ['a control character', 'http://example.com/\u0000'],
    ['credentials', 'http://user:secret@example.com'],
    ['a query', 'http://example.com/?q=1'],
    ['a fragment', 'http://example.com/#top'],
    ['too long', `http://h/${'a'.repeat(2048)}`],
  ])('refuses %s', (_name, value) => {
    expect(isWebAddress(value)).toBe(false);
  });
});

describe('withRuntimeAddresses', () => {
  const backendUrl = 'http://127.0.0.1:40123';
  const webBaseUrl = 'https://sketch.example.com';

  it.each([
    ['nothing from the host', undefined, built],
    ['something that is not an object', 'http://127.0.0.1:40123', built],
    ['both addresses', { backendUrl, webBaseUrl }, { ...built, backendUrl, webBaseUrl }],
    ['the backend only', { backendUrl }, { ...built, backendUrl }],
    [
      'an ill-formed address beside a good one',
      { backendUrl: 'javascript:alert(1)', webBaseUrl },
      { ...built, webBaseUrl },
    ],
    ['other settings', { backendUrl, publishableKey: 'stolen' }, { ...built, backendUrl }],
  ])('takes %s', (_name, runtime, expected) => {
    expect(withRuntimeAddresses(built, runtime)).toEqual(expected);
  });
});
