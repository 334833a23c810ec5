import type { Reaction } from '../native/records';

export interface ReactionPill {
  emoji: string;
  count: number;
  mine: boolean;
}

export function reactionPills(reactions: readonly Reaction[], ownKey: string | undefined): ReactionPill[] {
  const pills = new Map<string, ReactionPill>();
  for (const reaction of reactions) {
    const pill = pills.get(reaction.emoji) ?? { emoji: reaction.emoji, count: 0, mine: false };
    pill.count += 1;
    if (reaction.sender_key === ownKey) pill.mine = true;
    pills.set(reaction.emoji, pill);
  }
  return [...pills.values()];
}

export const hasOwnReaction = (reactions: readonly Reaction[] | undefined, ownKey: string | undefined, emoji: string) =>
  (reactions ?? []).some((reaction) => reaction.sender_key === ownKey && reaction.emoji === emoji);
