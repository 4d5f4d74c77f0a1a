import { describe, expect, it } from 'vitest';
import { renamedTo } from './LayerRow';
import {
  readReferenceFile,
  REFERENCE_MAX_BYTES,
  REFERENCE_MESSAGES,
  referenceFileProblem,
  type ReferenceReaders,
} from './referenceImage';

describe('reference image files', () => {
  it.each<[string, { type: string; size: number }, string | null]>([
    ['a PNG', { type: 'image/png', size: 1000 }, null],
    ['an SVG', { type: 'image/svg+xml', size: 1000 }, null],
    ['exactly 10 MB', { type: 'image/jpeg', size: REFERENCE_MAX_BYTES }, null],
    [
      'one byte over',
      { type: 'image/jpeg', size: REFERENCE_MAX_BYTES + 1 },
      REFERENCE_MESSAGES.tooLarge,
    ],
    ['a text file', { type: 'text/plain', size: 10 }, REFERENCE_MESSAGES.notImage],
    ['an untyped file', { type: '', size: 10 }, REFERENCE_MESSAGES.notImage],
    ['a huge non-image', { type: 'video/mp4', size: 1e9 }, REFERENCE_MESSAGES.notImage],
  ])('%s: %s', (_name, file, message) => {
    expect(referenceFileProblem(file)).toBe(message);
  });

  const file = (type: string) => new Blob(['abcd'], { type });
  const readers = (size: { width: number; height: number } | Error): ReferenceReaders => ({
    readDataUrl: () => Promise.resolve('data:image/png;base64,AAAA'),
    measure: () => (size instanceof Error ? Promise.reject(size) : Promise.resolve(size)),
  });

  it('reads a decodable image into the record the engine takes', async () => {
    await expect(
      readReferenceFile(file('image/png'), readers({ width: 30, height: 20 })),
    ).resolves.toEqual({
      image: { imageDataUrl: 'data:image/png;base64,AAAA', imageWidth: 30, imageHeight: 20 },
    });
  });

  it.each<[string, { width: number; height: number } | Error]>([
    ['a decoding failure', new Error('bad')],
    ['an empty picture', { width: 0, height: 0 }],
  ])('gives the load message for %s', async (_name, result) => {
    await expect(readReferenceFile(file('image/png'), readers(result))).resolves.toEqual({
      error: REFERENCE_MESSAGES.undecodable,
    });
  });

  it('refuses before reading', async () => {
    let read = false;
    const watching: ReferenceReaders = {
      readDataUrl: () => {
        read = true;
        return Promise.resolve('');
      },
      measure: () => Promise.resolve({ width: 1, height: 1 }),
    };
    await expect(readReferenceFile(file('application/pdf'), watching)).resolves.toEqual({
      error: REFERENCE_MESSAGES.notImage,
    });
    expect(read).toBe(false);
  });
});

describe('layer renames', () => {
  it.each<[string, string, string]>([
    ['Sky', 'Layer 2', 'Sky'],
    ['  Sky  ', 'Layer 2', 'Sky'],
    ['', 'Layer 2', 'Layer 2'],
    ['   ', 'Layer 2', 'Layer 2'],
  ])('typing %j over %j names it %j', (typed, old, name) => {
    expect(renamedTo(typed, old)).toBe(name);
  });
});
