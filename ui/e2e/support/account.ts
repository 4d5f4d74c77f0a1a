// An account of the page's user: the sign-in form as a person fills it, and the same account
// through the client library, as another client of it would reach the backend.
import fs from 'node:fs';
import path from 'node:path';
import {
  createClient,
  type SupabaseClient,
  type SupabaseClientOptions,
} from '@supabase/supabase-js';
import type { Browser, Page } from 'playwright-core';
import ws from 'ws';
import { repoRoot } from '../harness';

export const PASSWORD = 'secret-password';

export async function fillCredentials(page: Page, email: string, password = PASSWORD) {
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
}

/** Sends the sign-up form from the sign-in screen, without waiting for what follows. */
export async function submitSignUp(page: Page, email: string, password = PASSWORD) {
  await page.getByRole('button', { name: 'Sign up', exact: true }).click();
  await fillCredentials(page, email, password);
  await page.getByRole('button', { name: 'Create account' }).click();
}

/** Signs up a new account from the sign-in screen and waits for its library. */
export async function signUp(page: Page, email: string, password = PASSWORD) {
  await submitSignUp(page, email, password);
  await page.getByTestId('library-screen').waitFor();
}

/** A new desktop-sized tab of the page at `url`, signed up as a new account, on its library. */
export async function openSignedUp(browser: Browser, url: string, email: string): Promise<Page> {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(url);
  await signUp(page, email);
  return page;
}

// The key the page is built with, so that the client library is let in as the page is.
const publishableKey = (
  JSON.parse(fs.readFileSync(path.join(repoRoot, 'config', 'quillmoth.json'), 'utf8')) as {
    publishableKey: string;
  }
).publishableKey;

// Node 20 has no WebSocket; `ws` speaks the same interface.
const transport = ws as unknown as NonNullable<
  NonNullable<SupabaseClientOptions<'public'>['realtime']>['transport']
>;

/** The account signed in through the client library, as another client of it would be. */
export async function signInThroughClientLibrary(
  backendUrl: string,
  email: string,
  password = PASSWORD,
): Promise<{ supabase: SupabaseClient; userId: string | undefined }> {
  const supabase = createClient(backendUrl, publishableKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport },
  });
  const { data } = await supabase.auth.signInWithPassword({ email, password });
  return { supabase, userId: data.user?.id };
}
