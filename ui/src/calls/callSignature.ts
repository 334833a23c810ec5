// What the native side found of an offer's or answer's signature
// (`verdict` of "call-invite" and "call-answer"): a good one is used, a missing
// one from a contact never seen signing (an older client) is used under a
// warning, anything else ends the call.
export type SignatureVerdict = 'verified' | 'unsigned' | 'refused';

export const UNSIGNED_WARNING = '⚠️ Подпись не проверена: собеседник не подтверждён, звонок может идти через посредника';
export const REFUSED_TEXT = 'Звонок отклонён: подпись не прошла проверку';

// An event without a known verdict is refused, never trusted.
export function signatureVerdict(verdict: unknown): SignatureVerdict {
  return verdict === 'verified' || verdict === 'unsigned' ? verdict : 'refused';
}
