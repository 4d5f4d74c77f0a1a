/**
 * Publishing a still of a local sketch behind a public link: through the web API, and inside the
 * desktop host through its own fallback when the web API cannot do it.
 */
import { isDesktopHost, publishLocalShareStill } from '../bridge';
import type { PublishLocalStillArgs } from '../bridge/types';
import { signedInUser } from './backendClient';
import { readViewCount, type PublicLink } from './publicLinks';
import { failureText, REQUEST_FAILED, webApi, type WebApi } from './webApi';

export const SHARE_STILL_PATH = '/api/desktop/share-still';

/** What the editor hands over of the sketch to publish. */
export type LocalStill = Omit<PublishLocalStillArgs, 'rotateToken' | 'userId' | 'updatedAt'>;

export interface PublishOptions {
  rotateToken?: boolean;
}

export interface PublishingDeps {
  postJson: WebApi['postJson'];
  /** Whether the page runs inside the desktop host. */
  desktop: () => boolean;
  /** The signed-in user's id; fails with "Not signed in". */
  userId: () => Promise<string>;
  publishNative: (args: PublishLocalStillArgs) => Promise<unknown>;
  now: () => Date;
}

interface LinkAnswer {
  url?: unknown;
  error?: unknown;
  enabled?: unknown;
  token?: unknown;
  viewCount?: unknown;
}

const asAnswer = (value: unknown): LinkAnswer =>
  typeof value === 'object' && value !== null ? (value as LinkAnswer) : {};

function linkFrom(answer: LinkAnswer): PublicLink {
  return {
    enabled: answer.enabled !== false,
    token: typeof answer.token === 'string' ? answer.token : null,
    url: typeof answer.url === 'string' ? answer.url : null,
    viewCount: readViewCount(answer.viewCount),
  };
}

/** The web API's answer: a link, a failure to report, or nothing usable (the host may go on). */
type WebApiOutcome = { link: PublicLink } | { failure: Error } | { unanswered: true };

async function askWebApi(deps: PublishingDeps, body: object): Promise<WebApiOutcome> {
  try {
    const answer = asAnswer(await deps.postJson<LinkAnswer>(SHARE_STILL_PATH, body));
    if (typeof answer.url === 'string') return { link: linkFrom(answer) };
    if (typeof answer.error === 'string') return { failure: new Error(answer.error) };
    return { unanswered: true };
  } catch (failure) {
    return { failure: new Error(failureText(failure, REQUEST_FAILED)) };
  }
}

export function createPublishing(deps: PublishingDeps) {
  async function publishLocalStill(
    still: LocalStill,
    options: PublishOptions = {},
  ): Promise<PublicLink> {
    const userId = await deps.userId();
    const rotateToken = options.rotateToken === true;
    const body = { ...still, rotateToken };
    const outcome = await askWebApi(deps, body);
    if ('link' in outcome) return outcome.link;
    if ('failure' in outcome && !deps.desktop()) throw outcome.failure;
    try {
      const answer = await deps.publishNative({
        ...body,
        userId,
        updatedAt: deps.now().toISOString(),
      });
      return linkFrom(asAnswer(answer));
    } catch (failure) {
      throw new Error(failureText(failure, REQUEST_FAILED));
    }
  }

  return { publishLocalStill };
}

export type Publishing = ReturnType<typeof createPublishing>;

let shared: Publishing | null = null;

/** Publishing of the signed-in page. */
export function publishing(): Publishing {
  shared ??= createPublishing({
    postJson: (path, body) => webApi().postJson(path, body),
    desktop: isDesktopHost,
    userId: async () => (await signedInUser()).id,
    publishNative: (args) => publishLocalShareStill<unknown>(args),
    now: () => new Date(),
  });
  return shared;
}
