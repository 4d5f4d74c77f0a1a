import { initialsOf, participantColor } from './participantLook';

/** One participant as the server lists them. */
export interface ListedParticipant {
  userId: string;
  displayName: string;
  avatarUrl: string | null;
}

export interface Participant {
  id: string;
  displayName: string;
  initials: string;
  color: string;
  avatarUrl: string | null;
  isYou: boolean;
}

/** The list as shown: everyone else by name in locale order, this user last. */
export function orderedParticipants(
  listed: readonly ListedParticipant[],
  currentUserId: string,
): Participant[] {
  const people = listed.map((entry) => ({
    id: entry.userId,
    displayName: entry.displayName,
    initials: initialsOf(entry.displayName),
    color: participantColor(entry.userId),
    avatarUrl: entry.avatarUrl ?? null,
    isYou: entry.userId === currentUserId,
  }));
  const others = people
    .filter((person) => !person.isYou)
    .sort((a, b) => a.displayName.localeCompare(b.displayName));
  return [...others, ...people.filter((person) => person.isYou)];
}
