import { describe, expect, it } from 'vitest';
import { sendSupport, supportBody } from './support';
import { updateDisplayName } from './account';
import {
  candidateBases,
  CONNECTION_FAILED,
  createWebApi,
  REQUEST_FAILED,
  type WebApi,
} from './webApi';

type Answer = Response | Error;

function apiAnswering(answers: Record<string, Answer>, seen: string[] = []): WebApi {
  return createWebApi({
    bases: Object.keys(answers).map((url) => new URL(url).origin),
    token: async () => 'tok',
    fetch: (async (input: string | URL | Request) => {
      const url = String(input);
      seen.push(url);
      const answer = Object.entries(answers).find(([prefix]) =>
        url.startsWith(new URL(prefix).origin),
      )?.[1];
      if (!answer || answer instanceof Error) throw answer ?? new Error('refused');
      return answer;
    }) as typeof fetch,
  });
}

const html = () => new Response('<!doctype html><p>Captive portal</p>', { status: 200 });

describe('web API', () => {
  it('builds candidates without blanks or repeats, first occurrence first', () => {
    expect(
      candidateBases('https://a.example/', ['', 'https://b.example', 'https://a.example']),
    ).toEqual(['https://a.example', 'https://b.example']);
  });

  it('skips refused, HTML, empty and invalid-JSON answers for the next base', async () => {
    const seen: string[] = [];
    const api = apiAnswering(
      {
        'https://refused.example': new Error('refused'),
        'https://portal.example': html(),
        'https://empty.example': new Response('  '),
        'https://broken.example': new Response('{oops'),
        'https://good.example': Response.json({ done: true }),
      },
      seen,
    );
    await expect(api.postJson('/api/desktop/x', {})).resolves.toEqual({ done: true });
    expect(seen).toHaveLength(5);
  });

  it('fails with the connection text when no base answers JSON', async () => {
    const api = apiAnswering({ 'https://portal.example': html() });
    await expect(api.postJson('/p', {})).rejects.toThrow(CONNECTION_FAILED);
  });

  it('maps statuses: refusal objects come back, other failures throw', async () => {
    const forbidden = apiAnswering({
      'https://a.example': Response.json({ error: 'No' }, { status: 403 }),
    });
    await expect(forbidden.postJson('/p', {})).resolves.toEqual({ error: 'No' });
    const broken = apiAnswering({
      'https://a.example': Response.json({ oops: 1 }, { status: 500 }),
    });
    await expect(broken.postJson('/p', {})).rejects.toThrow(REQUEST_FAILED);
  });

  it('sends the bearer token and JSON body', async () => {
    let init: RequestInit | undefined;
    const api = createWebApi({
      bases: ['https://a.example'],
      token: async () => 'tok',
      fetch: (async (_input: unknown, given?: RequestInit) => {
        init = given;
        return Response.json({});
      }) as typeof fetch,
    });
    await api.postJson('/p', { a: 1 });
    expect(init?.headers).toEqual({
      Authorization: 'Bearer tok',
      'Content-Type': 'application/json',
    });
    expect(init?.body).toBe('{"a":1}');
  });

  it('fails "Not signed in" before any request without a session', async () => {
    const seen: string[] = [];
    const api = createWebApi({
      bases: ['https://a.example'],
      token: () => Promise.reject(new Error('Not signed in')),
      fetch: (async (input: unknown) => {
        seen.push(String(input));
        return Response.json({});
      }) as typeof fetch,
    });
    await expect(api.keepAlivePost('/p', {})).rejects.toThrow('Not signed in');
    expect(seen).toEqual([]);
  });

  it('account wrappers turn every failure into an error object', async () => {
    const refused = apiAnswering({
      'https://a.example': Response.json({ error: 'Taken' }, { status: 400 }),
    });
    await expect(updateDisplayName('Ada', refused)).resolves.toEqual({ error: 'Taken' });
    const portal = apiAnswering({ 'https://a.example': html() });
    await expect(updateDisplayName('Ada', portal)).resolves.toEqual({ error: CONNECTION_FAILED });
    const fine = apiAnswering({ 'https://a.example': Response.json({ ok: true }) });
    await expect(updateDisplayName('Ada', fine)).resolves.toEqual({});
  });

  it('support: no image field without a file; status mapping', async () => {
    const form = new FormData();
    form.set('kind', 'ignored');
    form.set('message', 'It broke');
    form.set('image', new File([], 'empty.png', { type: 'image/png' }));
    await expect(supportBody('bug', form)).resolves.toEqual({ kind: 'bug', message: 'It broke' });
    const withImage = new FormData();
    withImage.set('image', new File([new Uint8Array([1])], 'a.png', { type: 'image/png' }));
    await expect(supportBody('feedback', withImage, async () => 'data:x')).resolves.toEqual({
      kind: 'feedback',
      image: { name: 'a.png', type: 'image/png', dataUrl: 'data:x' },
    });
    await expect(
      supportBody('bug', withImage, () => Promise.reject(new Error('x'))),
    ).rejects.toThrow('Could not read image.');
    const failing = apiAnswering({ 'https://a.example': Response.json({}, { status: 500 }) });
    await expect(sendSupport('bug', form, failing)).resolves.toEqual({ error: 'Request failed' });
    const ok = apiAnswering({ 'https://a.example': Response.json({}) });
    await expect(sendSupport('bug', form, ok)).resolves.toEqual({});
  });
});
