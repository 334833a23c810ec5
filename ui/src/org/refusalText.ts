// What a view shows of a failed change: the native side's refusal arrives as its
// text; anything else has no message of its own and shows the view's fallback.
export const refusalText = (error: unknown, fallback: string) => (typeof error === 'string' && error ? error : fallback);
