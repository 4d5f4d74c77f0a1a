// Small pieces the cards and sections of both hubs are made of.
import type { ReactNode } from 'react';
import { Avatar } from '../common/Avatar';
import { Icon } from '../common/Icon';
import { Spinner } from '../library/Modal';
import { isOfficialAuthor } from './hubRules';

/** A round icon button whose label is its tooltip and accessible name. */
export function ActionButton(props: {
  icon: string;
  label: string;
  runningLabel?: string;
  running?: boolean;
  disabled?: boolean;
  danger?: boolean;
  onClick: () => void;
}) {
  const label = props.running && props.runningLabel ? props.runningLabel : props.label;
  const look = props.danger
    ? 'text-red-600 hover:bg-red-50'
    : 'text-neutral-700 hover:bg-neutral-100';
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      disabled={props.disabled || props.running}
      onClick={props.onClick}
      className={`inline-flex h-8 w-8 items-center justify-center rounded-full border border-neutral-200 ${look} disabled:cursor-not-allowed disabled:opacity-50`}
    >
      {props.running ? <Spinner /> : <Icon name={props.icon} />}
    </button>
  );
}

export function OfficialBadge() {
  return (
    <span
      role="img"
      title="Official Quillmoth account"
      aria-label="Official Quillmoth account"
      className="inline-flex text-blue-500"
    >
      <Icon name="fi-sr-badge-check" />
    </span>
  );
}

/** An author's name, followed by the verified icon for the product's own account. */
export function AuthorName({ name }: { name: string }) {
  return (
    <span className="inline-flex min-w-0 items-center gap-1">
      <span className="truncate">{name}</span>
      {isOfficialAuthor(name) && <OfficialBadge />}
    </span>
  );
}

export function AuthorLine(props: { name: string; avatarUrl: string | null }) {
  return (
    <span className="inline-flex min-w-0 items-center gap-1.5 text-xs text-neutral-600">
      <Avatar displayName={props.name} avatarUrl={props.avatarUrl} size={20} />
      <AuthorName name={props.name} />
    </span>
  );
}

export function Pill({
  children,
  tone = 'plain',
}: {
  children: ReactNode;
  tone?: 'plain' | 'green';
}) {
  const look =
    tone === 'green' ? 'bg-emerald-50 text-emerald-700' : 'bg-neutral-100 text-neutral-600';
  return (
    <span className={`rounded-full px-2 py-0.5 text-[10px] font-semibold uppercase ${look}`}>
      {children}
    </span>
  );
}

export function SectionHeading(props: { title: string; text: string; aside?: ReactNode }) {
  return (
    <div className="flex flex-wrap items-end justify-between gap-3">
      <div className="min-w-0">
        <h2 className="text-lg font-semibold text-neutral-900">{props.title}</h2>
        <p className="text-sm text-neutral-500">{props.text}</p>
      </div>
      {props.aside && <div className="flex flex-wrap items-center gap-2">{props.aside}</div>}
    </div>
  );
}

export function EmptyState({ title, text }: { title: string; text: string }) {
  return (
    <div className="mt-4 rounded-2xl border border-dashed border-neutral-300 px-6 py-10 text-center">
      <p className="text-sm font-medium text-neutral-800">{title}</p>
      <p className="mt-1 text-sm text-neutral-500">{text}</p>
    </div>
  );
}

export function ErrorLine({ message }: { message: string }) {
  if (!message) return null;
  return (
    <p role="alert" className="text-sm text-red-600">
      {message}
    </p>
  );
}

export function CardGrid({ children, label }: { children: ReactNode; label: string }) {
  return (
    <ul aria-label={label} className="mt-4 grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-3">
      {children}
    </ul>
  );
}

/** One item: a preview on top, then its texts, counts and buttons. */
export function ItemCard(props: {
  name: string;
  preview: ReactNode;
  children: ReactNode;
  actions: ReactNode;
}) {
  return (
    <li
      aria-label={props.name}
      className="flex flex-col overflow-hidden rounded-2xl border border-neutral-200 bg-white"
    >
      <div className="flex h-24 items-center justify-center bg-neutral-50">{props.preview}</div>
      <div className="flex flex-1 flex-col gap-1.5 p-3">
        {props.children}
        <div className="mt-auto flex flex-wrap items-center gap-1.5 pt-2">{props.actions}</div>
      </div>
    </li>
  );
}

/** A brush's preview picture, or an empty box without one. */
export function PreviewImage({ url }: { url: string | null }) {
  if (!url) return <Icon name="fi-rr-paint-brush" className="text-2xl text-neutral-300" />;
  return <img src={url} alt="" className="h-full w-full object-contain" draggable={false} />;
}
