import { describe, expect, it } from 'vitest';
import { isMacUserAgent, windowFilled, windowSquare } from './platform';

describe('window chrome rules', () => {
  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15', true],
    ['Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)', false],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', false],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', false],
    ['something MAC something', true],
  ])('%s is macOS: %s', (agent, mac) => {
    expect(isMacUserAgent(agent)).toBe(mac);
  });

  it('hides handles when filled; squares corners on macOS only in full screen', () => {
    const maximized = { maximized: true, fullscreen: false };
    const fullscreen = { maximized: false, fullscreen: true };
    const normal = { maximized: false, fullscreen: false };
    expect([windowFilled(maximized), windowFilled(fullscreen), windowFilled(normal)]).toEqual([
      true,
      true,
      false,
    ]);
    expect(windowSquare(maximized, true)).toBe(false);
    expect(windowSquare(fullscreen, true)).toBe(true);
    expect(windowSquare(maximized, false)).toBe(true);
    expect(windowSquare(normal, false)).toBe(false);
  });
});
