// Names from outside (nicknames, contact, channel and organisation names) set
// inside the program's own text. A name may carry direction controls (U+202E
// turns the rest of a line around); FIRST STRONG ISOLATE … POP DIRECTIONAL
// ISOLATE end their reach at the name, and the name's own isolate controls are
// dropped so that it cannot close the isolate early. In markup, <bdi> does the
// same for an element.
const ISOLATE_CONTROLS = /[\u2066-\u2069]/g;

export function isolateName(name: string): string {
  return `\u2068${name.replace(ISOLATE_CONTROLS, '')}\u2069`;
}
