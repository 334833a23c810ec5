// The emoji of the composer's panel; the bubble's reaction picker lists them
// after the quick reactions.
export const COMPOSER_EMOJI = [
  '😀', '😂', '😍', '🥺', '😎', '😢', '😡', '🤔', '👍', '👎',
  '❤️', '🔥', '✨', '💯', '🙏', '👋', '🎉', '🤝', '💪', '🏆',
  '😊', '🥰', '😘', '🤗', '😜', '🤣', '😔', '😴', '🤩', '🥳',
  '👀', '💬', '✅', '❌', '⚡', '🌟', '💡', '🔒', '🐻', '🚀',
] as const;

export const QUICK_REACTIONS = ['👍', '❤️', '😂', '😮', '😢', '🔥'] as const;
