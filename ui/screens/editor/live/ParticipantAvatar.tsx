import type { Participant } from '../../../live/participants';

/** A participant's circle: the photo when there is one, else the initials on their colour. */
export function ParticipantAvatar({
  participant,
  size = 28,
  ring = false,
}: {
  participant: Participant;
  size?: number;
  /** A white ring that separates overlapping avatars. */
  ring?: boolean;
}) {
  const tip = participant.isYou ? 'You' : participant.displayName;
  // Initials stay real white on the participant colour in both themes.
  const style = { width: size, height: size, backgroundColor: participant.color, color: '#ffffff' };
  const frame = `inline-flex shrink-0 items-center justify-center overflow-hidden rounded-full text-[11px] font-semibold ${
    ring ? 'ring-2 ring-white' : ''
  }`;
  return (
    <span title={tip} style={style} className={frame} data-participant={participant.id}>
      {participant.avatarUrl ? (
        <img src={participant.avatarUrl} alt="" className="h-full w-full object-cover" />
      ) : (
        participant.initials
      )}
    </span>
  );
}
