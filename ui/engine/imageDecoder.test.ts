import { describe, expect, it } from 'vitest';
import { PageImageDecoder, parseDataUrl, type DecodedImage } from './imageDecoder';

describe('reading data URLs', () => {
  it.each([
    ['base64 with a media type', 'data:image/webp;base64,UklGRg==', 'image/webp', [82, 73, 70, 70]],
    ['base64 with parameters', 'data:image/png;name=a.png;base64,AAE=', 'image/png', [0, 1]],
    ['base64 broken over lines', 'data:image/gif;base64,AA\nE=', 'image/gif', [0, 1]],
    [
      'percent-encoded text',
      'data:image/svg+xml,%3Csvg%3E',
      'image/svg+xml',
      [...'<svg>'].map((c) => c.charCodeAt(0)),
    ],
    ['no media type', 'data:;base64,AA==', 'text/plain', [0]],
  ])('reads %s', (_, dataUrl, type, bytes) => {
    const parsed = parseDataUrl(dataUrl);
    expect(parsed?.type).toBe(type);
    expect([...(parsed?.bytes ?? [])]).toEqual(bytes);
  });

  it.each([
    ['a plain URL', 'https://example.com/a.png'],
    ['a data URL without a comma', 'data:image/png;base64'],
    ['broken base64', 'data:image/png;base64,@@@'],
    ['broken percent-encoding', 'data:text/plain,%E0%A4%A'],
  ])('refuses %s', (_, text) => {
    expect(parseDataUrl(text)).toBeNull();
  });
});

function deferred<T>() {
  let resolve: (value: T) => void = () => {};
  let reject: (error: Error) => void = () => {};
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function recordingReceiver() {
  const answers: string[] = [];
  return {
    answers,
    imageDecoded: (id: number, width: number, height: number, rgba: Uint8ClampedArray) =>
      answers.push(`${id}: ${width}x${height} ${rgba.length} bytes`),
    imageDecodeFailed: (id: number) => answers.push(`${id}: failed`),
  };
}

const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

describe('the page image decoder', () => {
  it('answers every request once, in the order the decodes finish', async () => {
    const decodes = new Map<string, ReturnType<typeof deferred<DecodedImage>>>();
    const decoder = new PageImageDecoder((dataUrl) => {
      const pending = deferred<DecodedImage>();
      decodes.set(dataUrl, pending);
      return pending.promise;
    });
    const receiver = recordingReceiver();
    decoder.attach(receiver);

    decoder.decode(1, 'data:a');
    decoder.decode(2, 'data:b');
    decodes.get('data:b')?.reject(new Error('bad image'));
    decodes.get('data:a')?.resolve({ width: 2, height: 1, rgba: new Uint8ClampedArray(8) });
    await flush();
    expect(receiver.answers).toEqual(['2: failed', '1: 2x1 8 bytes']);
  });

  it('drops answers that arrive after it was stopped', async () => {
    const pending = deferred<DecodedImage>();
    const decoder = new PageImageDecoder(() => pending.promise);
    const receiver = recordingReceiver();
    decoder.attach(receiver);
    decoder.decode(7, 'data:a');
    decoder.stop();
    pending.resolve({ width: 1, height: 1, rgba: new Uint8ClampedArray(4) });
    await flush();
    expect(receiver.answers).toEqual([]);
  });
});
