import { avatarInitials } from './people';

/** A round photo, or the initials when there is none. */
export function Avatar({
  displayName,
  email,
  avatarUrl,
  size = 32,
}: {
  displayName: string | null;
  email?: string | null;
  avatarUrl?: string | null;
  size?: number;
}) {
  const style = { width: size, height: size };
  if (avatarUrl) {
    return <img src={avatarUrl} alt="" style={style} className="rounded-full object-cover" />;
  }
  return (
    <span
      style={style}
      className="inline-flex items-center justify-center rounded-full bg-neutral-200 text-xs font-semibold text-neutral-700"
    >
      {avatarInitials(displayName, email)}
    </span>
  );
}
