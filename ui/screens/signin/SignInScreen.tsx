import { useCallback, useEffect, useState, type FormEvent } from 'react';
import { GOOGLE_FAILED } from '../../cloud/googleSignIn';
import { googleSignIn, signInWithEmail, signUpWithEmail } from '../../cloud/signIn';
import { ProductMark } from '../common/Brand';
import { TitleBar } from '../chrome/TitleBar';
import { GoogleLogo } from './GoogleLogo';
import {
  CONFIRM_EMAIL,
  FINISH_IN_BROWSER,
  GOOGLE_TIMEOUT_MS,
  SIGN_IN_TEXTS,
  TIMED_OUT,
  WAITING_FOR_GOOGLE,
  type SignInMode,
} from './texts';
import { useCallbackSubscription } from './useCallbackSubscription';

const GRID_BACKGROUND = {
  backgroundImage:
    'linear-gradient(to right, var(--color-neutral-200) 1px, transparent 1px), linear-gradient(to bottom, var(--color-neutral-200) 1px, transparent 1px)',
  backgroundSize: '24px 24px',
};

function messageOf(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}

/** What a user without a session sees: Google and e-mail sign-in and sign-up. */
export function SignInScreen() {
  const [mode, setMode] = useState<SignInMode>('sign-in');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [waiting, setWaiting] = useState(false);
  const texts = SIGN_IN_TEXTS[mode];

  useCallbackSubscription(
    useCallback((message: string) => {
      setError(message);
      setWaiting(false);
      setInfo(null);
    }, []),
  );

  useEffect(() => {
    if (!waiting) return;
    const timer = window.setTimeout(() => {
      setWaiting(false);
      setError(TIMED_OUT);
    }, GOOGLE_TIMEOUT_MS);
    return () => window.clearTimeout(timer);
  }, [waiting]);

  const startGoogle = async () => {
    setError(null);
    setInfo(null);
    setWaiting(true);
    try {
      await googleSignIn().start('google');
      setInfo(FINISH_IN_BROWSER);
    } catch (failure) {
      setWaiting(false);
      setError(messageOf(failure, GOOGLE_FAILED));
    }
  };

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    setBusy(true);
    setError(null);
    setInfo(null);
    try {
      if (mode === 'sign-in') {
        const failure = await signInWithEmail(email, password);
        if (failure) setError(failure);
      } else {
        const outcome = await signUpWithEmail(email, password);
        if ('error' in outcome) setError(outcome.error);
        else if (outcome.needsConfirmation) setInfo(CONFIRM_EMAIL);
      }
    } catch (failure) {
      setError(messageOf(failure, 'Request failed'));
    } finally {
      setBusy(false);
    }
  };

  const switchMode = () => {
    setMode(mode === 'sign-in' ? 'sign-up' : 'sign-in');
    setError(null);
    setInfo(null);
  };

  const inputClass =
    'w-full rounded-lg border border-neutral-300 bg-white px-3 py-2 text-sm text-neutral-900 outline-none focus:border-neutral-900';

  return (
    <div className="flex h-full flex-col bg-neutral-50" data-testid="sign-in-screen">
      <TitleBar />
      <main className="flex flex-1 overflow-auto p-6" style={GRID_BACKGROUND}>
        {/* Centred by its margins, so a card taller than the window scrolls from its top. */}
        <div className="m-auto w-full max-w-[28rem] rounded-2xl border border-neutral-200 bg-white p-8 shadow-sm">
          <div className="flex flex-col items-center text-center">
            <ProductMark size={40} />
            <div className="mt-2 font-display text-3xl text-neutral-900">Quillmoth</div>
            <p className="text-sm text-neutral-500">Draw it. Keep it.</p>
            <h1 className="mt-6 text-xl font-semibold text-neutral-900">{texts.heading}</h1>
            <p className="mt-1 text-sm text-neutral-500">{texts.subline}</p>
          </div>
          <button
            type="button"
            onClick={() => void startGoogle()}
            disabled={busy || waiting}
            className="mt-6 flex w-full items-center justify-center gap-2 rounded-lg border border-neutral-300 bg-white px-3 py-2 text-sm font-medium text-neutral-900 hover:bg-neutral-50 disabled:opacity-60"
          >
            <GoogleLogo />
            {waiting ? WAITING_FOR_GOOGLE : texts.google}
          </button>
          <div className="my-5 flex items-center gap-3 text-xs text-neutral-400">
            <span className="h-px flex-1 bg-neutral-200" />
            or
            <span className="h-px flex-1 bg-neutral-200" />
          </div>
          <form className="flex flex-col gap-3" onSubmit={(event) => void submit(event)}>
            <input
              type="email"
              name="email"
              aria-label="Email"
              required
              autoFocus
              autoComplete="email"
              placeholder="you@example.com"
              value={email}
              onChange={(event) => setEmail(event.target.value)}
              className={inputClass}
            />
            <input
              type="password"
              name="password"
              aria-label="Password"
              required
              minLength={6}
              autoComplete={texts.passwordAutocomplete}
              placeholder="••••••••"
              value={password}
              onChange={(event) => setPassword(event.target.value)}
              className={inputClass}
            />
            <button
              type="submit"
              disabled={busy || waiting}
              className="rounded-lg bg-neutral-900 px-3 py-2 text-sm font-medium text-white hover:bg-neutral-800 disabled:opacity-60"
            >
              {busy ? 'Working…' : texts.submit}
            </button>
          </form>
          {error && (
            <p
              role="alert"
              className="mt-3 text-center text-sm text-red-600"
              data-testid="sign-in-error"
            >
              {error}
            </p>
          )}
          {info && (
            <p className="mt-3 text-center text-sm text-neutral-500" data-testid="sign-in-info">
              {info}
            </p>
          )}
          <p className="mt-5 text-center text-sm text-neutral-500">
            {texts.switchPrompt}
            <button
              type="button"
              onClick={switchMode}
              className="font-medium text-neutral-900 underline-offset-2 hover:underline"
            >
              {texts.switchLink}
            </button>
          </p>
        </div>
      </main>
    </div>
  );
}
