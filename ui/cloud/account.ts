import { failureText, isErrorPayload, webApi, type WebApi, type WebApiError } from './webApi';

const ACCOUNT_PATH = '/api/desktop/account';

/** An empty object on success, or the error text to show. */
export type AccountResult = Record<string, never> | WebApiError;

async function accountAction(
  api: WebApi,
  body: Record<string, unknown>,
  fallback: string,
): Promise<AccountResult> {
  try {
    const answer = await api.postJson<unknown>(ACCOUNT_PATH, body);
    if (isErrorPayload(answer)) return { error: answer.error };
    return {};
  } catch (failure) {
    return { error: failureText(failure, fallback) };
  }
}

export const updateDisplayName = (displayName: string, api = webApi()) =>
  accountAction(
    api,
    { action: 'updateDisplayName', displayName },
    'Failed to update display name.',
  );

export const updateAvatar = (avatarUrl: string, api = webApi()) =>
  accountAction(
    api,
    { action: 'updateAvatar', avatarUrl, avatarKey: `desktop-${crypto.randomUUID()}` },
    'Failed to update photo.',
  );

export const removeAvatar = (api = webApi()) =>
  accountAction(api, { action: 'removeAvatar' }, 'Failed to remove photo.');

export const deleteAccount = (api = webApi()) =>
  accountAction(api, { action: 'deleteAccount' }, 'Failed to delete account.');
