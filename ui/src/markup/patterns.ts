// The line marks of the light markup: headings and quotes.
export const HEADINGS = [
  { prefix: '### ', level: 3, size: '1em' },
  { prefix: '## ', level: 2, size: '1.05em' },
  { prefix: '# ', level: 1, size: '1.1em' },
] as const;
export const QUOTE_PREFIX = '> ';

export function headingOf(line: string) {
  return HEADINGS.find((heading) => line.startsWith(heading.prefix) && line.length > heading.prefix.length);
}
