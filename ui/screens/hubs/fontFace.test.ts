import { describe, expect, it } from 'vitest';
import { dataUrlBytes } from './fontFace';

const bytesOf = (url: string) => {
  const buffer = dataUrlBytes(url);
  return buffer ? [...new Uint8Array(buffer)] : null;
};

describe('font file bytes from a data URL', () => {
  it.each([
    ['data:font/woff2;base64,AAEC/w==', [0, 1, 2, 255]],
    ['data:;base64,', []],
    ['DATA:font/ttf;BASE64,AQ==', [1]],
    ['data:font/ttf,%00%41', [0, 65]],
    ['data:font/ttf;base64,!!not base64!!', null],
    ['data:font/ttf,%E0%a4%A', [0xe0, 0xa4, 0x25, 0x41]],
    ['data:,%C3%A9é', [0xc3, 0xa9, 0xc3, 0xa9]],
    ['https://example.com/font.woff2', null],
    ['data:font/ttf;base64', null],
  ])('%s', (url, bytes) => {
    expect(bytesOf(url)).toEqual(bytes);
  });
});
