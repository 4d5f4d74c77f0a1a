import { useState } from 'react';
import type { LiveSessionController, LiveState } from '../../../live/liveSessionController';
import { BetaBadge } from '../../common/Badges';
import { Icon } from '../../common/Icon';
import { Modal, PRIMARY_BUTTON, SECONDARY_BUTTON, Spinner } from '../../library/Modal';
import { useCopyLink } from './useCopyLink';
import { useLiveState } from './useLiveState';

type InviteTab = 'user' | 'link';

const TAB_NAMES: Record<InviteTab, string> = { user: 'Quillmoth user', link: 'Session link' };

/** Shown when a sketch has no title. */
const UNTITLED = 'Untitled sketch';

/** The green note that someone is already drawing here. */
function FriendNote({ name }: { name: string }) {
  if (!name) return null;
  return <p className="mt-3 text-sm text-emerald-700">{name} is already in this session</p>;
}

function Tabs({ tab, onTab }: { tab: InviteTab; onTab: (tab: InviteTab) => void }) {
  return (
    <div role="tablist" className="mt-4 flex gap-1 rounded-lg bg-neutral-100 p-1">
      {(Object.keys(TAB_NAMES) as InviteTab[]).map((name) => (
        <button
          key={name}
          type="button"
          role="tab"
          aria-selected={tab === name}
          className={`flex-1 rounded-md px-3 py-1 text-sm ${
            tab === name ? 'bg-white font-medium shadow-sm' : 'text-neutral-600'
          }`}
          onClick={() => onTab(name)}
        >
          {TAB_NAMES[name]}
        </button>
      ))}
    </div>
  );
}

function LinkTab({ link, friend }: { link: string; friend: string }) {
  const { copied, copy } = useCopyLink();
  return (
    <div className="mt-4">
      <p className="text-sm text-neutral-600">
        Anyone with this link can join and draw on the canvas while the live session
        <BetaBadge /> is active.
      </p>
      <div className="mt-3 flex items-center gap-2">
        <code className="min-w-0 flex-1 truncate rounded-lg bg-neutral-100 px-3 py-2 font-mono text-xs">
          {link || 'Starting session…'}
        </code>
        <button
          type="button"
          className={SECONDARY_BUTTON}
          disabled={!link}
          onClick={() => copy(link)}
        >
          {copied ? 'Copied!' : 'Copy link'}
        </button>
      </div>
      <FriendNote name={friend} />
    </div>
  );
}

function InviteForm({
  state,
  friend,
  onSend,
}: {
  state: LiveState;
  friend: string;
  onSend: (email: string) => void;
}) {
  const [email, setEmail] = useState('');
  const sending = state.inviteStatus === 'sending';
  const send = () => {
    if (!sending && email.trim()) onSend(email.trim());
  };
  return (
    <div className="mt-4">
      <p className="text-sm text-neutral-600">
        Send an invite to someone who already has a Quillmoth account. They&apos;ll see a popup to
        join your live session
        <BetaBadge />.
      </p>
      <input
        type="email"
        aria-label="Email address"
        placeholder="Email address"
        className="mt-3 w-full rounded-lg border border-neutral-300 px-3 py-2 text-sm"
        value={email}
        onChange={(event) => setEmail(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') send();
        }}
      />
      {state.inviteError && (
        <p role="alert" className="mt-2 text-sm text-red-600">
          {state.inviteError}
        </p>
      )}
      <FriendNote name={friend} />
      <div className="mt-4 flex justify-end">
        <button
          type="button"
          className={PRIMARY_BUTTON}
          disabled={sending || !email.trim()}
          onClick={send}
        >
          {sending ? 'Sending…' : 'Send invite'}
        </button>
      </div>
    </div>
  );
}

function InviteSent({ email, onDone }: { email: string; onDone: () => void }) {
  return (
    <div className="mt-4">
      <p className="text-sm font-semibold">Invite sent!</p>
      <p className="mt-1 text-sm text-neutral-600">
        It was sent to {email}. They&apos;ll get a popup to join the live session
        <BetaBadge />.
      </p>
      <div className="mt-4 flex justify-end">
        <button type="button" className={PRIMARY_BUTTON} onClick={onDone}>
          Done
        </button>
      </div>
    </div>
  );
}

function DialogBody({ controller }: { controller: LiveSessionController }) {
  const state = useLiveState(controller);
  const [tab, setTab] = useState<InviteTab>('user');
  const [sentTo, setSentTo] = useState('');
  const link = controller.sessionLink;
  const friend = controller.friendInSessionName;
  if (state.isStarting) {
    return (
      <p className="mt-6 flex items-center gap-2 text-sm text-neutral-600">
        <Spinner /> Starting live session…
        <BetaBadge />
      </p>
    );
  }
  if (state.startError && !link) {
    return (
      <div className="mt-4">
        <p role="alert" className="text-sm text-red-600">
          {state.startError}
        </p>
        <button
          type="button"
          className={`${PRIMARY_BUTTON} mt-3`}
          onClick={() => void controller.beginLiveSketch()}
        >
          Try again
        </button>
      </div>
    );
  }
  const tabs = link && !state.startError ? <Tabs tab={tab} onTab={setTab} /> : null;
  let body;
  if (tab === 'link' && tabs) body = <LinkTab link={link} friend={friend} />;
  else if (state.inviteStatus === 'sent') {
    body = <InviteSent email={sentTo} onDone={() => controller.closeInvite()} />;
  } else {
    body = (
      <InviteForm
        state={state}
        friend={friend}
        onSend={(email) => {
          setSentTo(email);
          void controller.sendInvite(email);
        }}
      />
    );
  }
  return (
    <>
      {tabs}
      {body}
    </>
  );
}

/** Invites someone into the session by e-mail, or hands out the session link. */
export function InviteDialog({
  controller,
  title,
}: {
  controller: LiveSessionController;
  title: string;
}) {
  const close = () => controller.closeInvite();
  return (
    <Modal label="Invite to live sketch" onBackdrop={close} onEscape={close}>
      <button
        type="button"
        aria-label="Close"
        className="absolute top-4 right-4 inline-flex h-7 w-7 items-center justify-center rounded-md text-neutral-500 hover:bg-neutral-100"
        onClick={close}
      >
        <Icon name="fi-rr-cross-small" />
      </button>
      <h2 className="flex items-center gap-2 text-lg font-semibold">
        Invite to live sketch <BetaBadge />
      </h2>
      <p className="mt-2 pr-6 text-sm text-neutral-600">
        Invite someone to draw on “{title.trim() || UNTITLED}” with you in real time
        <BetaBadge />.
      </p>
      <DialogBody controller={controller} />
    </Modal>
  );
}
