import { failureText, isErrorPayload, webApi, type WebApi, type WebApiError } from './webApi';

const SUPPORT_PATH = '/api/desktop/support';
export const IMAGE_READ_FAILED = 'Could not read image.';

export type SupportResult = Record<string, never> | WebApiError;

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(new Error(IMAGE_READ_FAILED));
    reader.readAsDataURL(file);
  });
}

/** The request body: every text field under its own name, plus the image when one is attached. */
export async function supportBody(
  kind: 'bug' | 'feedback',
  form: FormData,
  readImage: (file: File) => Promise<string> = readAsDataUrl,
): Promise<Record<string, unknown>> {
  const body: Record<string, unknown> = { kind };
  for (const [name, value] of form.entries()) {
    if (name !== 'kind' && name !== 'image' && typeof value === 'string') body[name] = value;
  }
  const image = form.get('image');
  if (image instanceof File && image.size > 0) {
    const dataUrl = await readImage(image).catch(() => {
      throw new Error(IMAGE_READ_FAILED);
    });
    body.image = { name: image.name, type: image.type, dataUrl };
  }
  return body;
}

/** Sends a bug report or feedback; {} on success, else the error text to show. */
export async function sendSupport(
  kind: 'bug' | 'feedback',
  form: FormData,
  api: WebApi = webApi(),
): Promise<SupportResult> {
  try {
    const { ok, payload } = await api.request(SUPPORT_PATH, await supportBody(kind, form));
    if (isErrorPayload(payload)) return { error: payload.error };
    return ok ? {} : { error: 'Request failed' };
  } catch (failure) {
    return {
      error: failureText(
        failure,
        'Could not reach Quillmoth. Check your connection and try again.',
      ),
    };
  }
}
