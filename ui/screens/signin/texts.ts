export type SignInMode = 'sign-in' | 'sign-up';

export const SIGN_IN_TEXTS = {
  'sign-in': {
    heading: 'Welcome back',
    subline: 'Sign in with the same account as the web app to access your sketches.',
    google: 'Log in with Google',
    submit: 'Log in',
    switchPrompt: 'Need an account? ',
    switchLink: 'Sign up',
    passwordAutocomplete: 'current-password',
  },
  'sign-up': {
    heading: 'Create your account',
    subline: 'Use the same account as the Quillmoth web app — your library is shared.',
    google: 'Sign up with Google',
    submit: 'Create account',
    switchPrompt: 'Already have an account? ',
    switchLink: 'Log in',
    passwordAutocomplete: 'new-password',
  },
} as const;

export const WAITING_FOR_GOOGLE = 'Waiting for Google…';
export const FINISH_IN_BROWSER =
  "Finish signing in with Google in your browser. This window will update when you're done.";
export const CONFIRM_EMAIL = 'Check your email to confirm your account, then sign in.';
export const GOOGLE_TIMEOUT_MS = 180_000;
export const TIMED_OUT =
  'Sign-in timed out. Add http://127.0.0.1:19847/callback to Supabase → Authentication → URL Configuration → Additional Redirect URLs, then try again.';
