// What the page makes of the native side's check of an offer's or answer's
// signature: a good one is used, a missing one (a peer that does not sign) is
// used with a note, a failed one ends the call.
export type SignatureVerdict = 'verified' | 'unsigned' | 'refused';

export const UNVERIFIED_NOTE = 'подпись не проверена';
export const REFUSED_TEXT = 'Звонок отклонён: подпись не прошла проверку';

export function signatureVerdict(verified: boolean | undefined, description: unknown): SignatureVerdict {
  if (verified === true) return 'verified';
  const signed = typeof description === 'object' && description !== null && 'signature' in description;
  return signed ? 'refused' : 'unsigned';
}
