import { describe, expect, it } from 'vitest';
import { checkBackendHealth } from './health';

function fakeFetch(answer: () => Promise<Response>): { fetch: typeof fetch; urls: string[] } {
  const urls: string[] = [];
  const fetchImpl = ((input: string | URL | Request) => {
    urls.push(String(input));
    return answer();
  }) as typeof fetch;
  return { fetch: fetchImpl, urls };
}

describe('checkBackendHealth', () => {
  it.each([
    {
      name: 'a healthy backend',
      answer: () => Promise.resolve(Response.json({ status: 'ok', version: '0.1.5' })),
      expected: { reachable: true, version: '0.1.5' },
    },
    {
      name: 'an error status',
      answer: () => Promise.resolve(new Response('down', { status: 503 })),
      expected: { reachable: false, reason: 'HTTP 503' },
    },
    {
      name: 'a body that is not a health answer',
      answer: () => Promise.resolve(Response.json({ hello: 'world' })),
      expected: { reachable: false, reason: 'unexpected answer' },
    },
    {
      name: 'a refused connection',
      answer: () => Promise.reject(new TypeError('fetch failed')),
      expected: { reachable: false, reason: 'fetch failed' },
    },
  ])('reports $name', async ({ answer, expected }) => {
    const { fetch } = fakeFetch(answer);
    await expect(checkBackendHealth('http://127.0.0.1:9', fetch)).resolves.toEqual(expected);
  });

  it('asks /health once, whatever the trailing slashes', async () => {
    const { fetch, urls } = fakeFetch(() =>
      Promise.resolve(Response.json({ status: 'ok', version: '0.1.5' })),
    );
    await checkBackendHealth('http://127.0.0.1:9//', fetch);
    expect(urls).toEqual(['http://127.0.0.1:9/health']);
  });
});
