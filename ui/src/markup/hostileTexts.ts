// Texts of one length in the shapes that made pattern-based markup readers
// slow (unclosed fences, long runs of markers, long links), and an ordinary
// message of the same length to compare them with.
export const HOSTILE_SHAPES: ReadonlyArray<readonly [name: string, unit: string, head: string]> = [
  ['unclosed fence', 'a', '```'],
  ['unclosed fence over lines', 'ab\n', '```js\n'],
  ['unclosed fences', '```a', ''],
  ['asterisks', '*', ''],
  ['unclosed bold runs', '**a', ''],
  ['unclosed italics', '*a ', ''],
  ['tildes', '~', ''],
  ['unclosed strikes', '~~a~', ''],
  ['backticks', '`', ''],
  ['unclosed code', 'a', '`'],
  ['quote marks', '> ', ''],
  ['quote lines', '> a\n', ''],
  ['heading marks', '# ', ''],
  ['heading lines', '### a\n', ''],
  ['list numbers', '1', '- '],
  ['list lines', '12. a\n', ''],
  ['long link', 'a', 'https://'],
  ['links', 'https://a.b/c.png?', ''],
  ['line breaks', '\n', ''],
];

// Short lines, as chat messages often are, so that both sides of a comparison
// hold lines in numbers of one order.
const ORDINARY_MESSAGE = 'Привет!\n**Важно**: `make`\nи *курсив*\n~~старое~~\nhttps://a.example/b\n- пункт\n> цитата\n\n';

const repeatedTo = (length: number, head: string, unit: string) =>
  (head + unit.repeat(Math.ceil(Math.max(0, length - head.length) / unit.length))).slice(0, length);

export const hostileText = (length: number, unit: string, head: string) => repeatedTo(length, head, unit);

export const ordinaryText = (length: number) => repeatedTo(length, '', ORDINARY_MESSAGE);
