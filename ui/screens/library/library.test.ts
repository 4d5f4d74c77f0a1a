import { describe, expect, it } from 'vitest';
import { liveTokenFromInput } from '../../live/liveToken';
import { libraryColumns, sketchCount } from './layout';
import {
  customSide,
  referenceFileProblem,
  REFERENCE_NOT_IMAGE,
  REFERENCE_TOO_LARGE,
} from './newSketch';
import { launchLiveLinkToOffer, liveLinkIn } from './useLiveLinks';

const TOKEN = '0123456789abcdef0123456789ABCDEF';

describe('library helpers', () => {
  it.each([
    [500, 5, 1],
    [800, 5, 2],
    [800, 2, 2],
    [1023, 6, 2],
    [1024, 5, 5],
  ])('at %i pixels with preference %i shows %i columns', (width, preferred, expected) => {
    expect(libraryColumns(width, preferred)).toBe(expected);
  });

  it('counts sketches', () => {
    expect([0, 1, 2].map(sketchCount)).toEqual(['0 sketches', '1 sketch', '2 sketches']);
  });

  it.each([
    ['0', 1280, 1280],
    ['99999', 720, 10000],
    ['abc', 1280, 1280],
    ['', 720, 720],
    ['-5', 720, 1],
    ['640', 1280, 640],
  ])('reads custom side %j (default %i) as %i', (text, fallback, expected) => {
    expect(customSide(text, fallback)).toBe(expected);
  });

  it('refuses non-images and images over 10 MB', () => {
    expect(referenceFileProblem({ type: 'text/plain', size: 10 })).toBe(REFERENCE_NOT_IMAGE);
    expect(referenceFileProblem({ type: 'image/png', size: 10485761 })).toBe(REFERENCE_TOO_LARGE);
    expect(referenceFileProblem({ type: 'image/png', size: 10485760 })).toBeNull();
  });

  it.each([
    [`https://quillmoth.example/sketch/live/${TOKEN}`, TOKEN],
    [`  ${TOKEN}  `, TOKEN],
    ['https://x.example/sketch/live/abc?x=1', 'abc'],
    ['0123', null],
    [`${TOKEN}0`, null],
    ['https://x.example/sketch/other/abc', null],
  ])('takes the token of %j', (text, expected) => {
    expect(liveTokenFromInput(text)).toBe(expected);
  });

  it.each([
    [[`quillmoth://sketch/live/${TOKEN}`], `quillmoth://sketch/live/${TOKEN}`],
    [
      ['quillmoth://callback?code=1', `quillmoth://sketch/live/${TOKEN}`],
      `quillmoth://sketch/live/${TOKEN}`,
    ],
    [['quillmoth://callback?code=1'], null],
    [[`https://quillmoth.example/sketch/live/${TOKEN}`], null],
    [[42, null], null],
    ['quillmoth://sketch/live/abc', null],
    [null, null],
  ])('finds the live link among the deep links %j', (urls, expected) => {
    expect(liveLinkIn(urls)).toBe(expected);
  });

  it('offers the live link the program was started with once per run', () => {
    const values = new Map<string, string>();
    const store = {
      getItem: (key: string) => values.get(key) ?? null,
      setItem: (key: string, value: string) => void values.set(key, value),
    } as Storage;
    const launch = [`quillmoth://sketch/live/${TOKEN}`];
    expect(launchLiveLinkToOffer(launch, store)).toBe(launch[0]);
    expect(launchLiveLinkToOffer(launch, store)).toBeNull();
    expect(launchLiveLinkToOffer(['quillmoth://callback?code=1'], store)).toBeNull();
    const other = `quillmoth://sketch/live/${TOKEN.toLowerCase()}`;
    expect(launchLiveLinkToOffer([other], store)).toBe(other);
  });
});
