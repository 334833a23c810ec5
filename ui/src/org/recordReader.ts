// Type checks for the records the service sends, before they reach the store:
// the views key lists by ids, compare texts and count numbers, so a member of
// the wrong type (an object for an id) would break the view that draws it.
// A record whose required member is missing or of the wrong type is dropped;
// an optional member of the wrong type is left out; members the record does not
// declare are not kept.

const REFUSED = Symbol('refused');
export type Field<T> = (value: unknown) => T | typeof REFUSED;

export const text: Field<string> = (value) => (typeof value === 'string' ? value : REFUSED);
export const count: Field<number> = (value) =>
  typeof value === 'number' && Number.isInteger(value) && value >= 0 ? value : REFUSED;
export const size: Field<number> = (value) =>
  typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : REFUSED;
export const flag: Field<boolean> = (value) => (typeof value === 'boolean' ? value : REFUSED);

export const oneOf =
  <T extends string>(...values: readonly T[]): Field<T> =>
  (value) =>
    values.includes(value as T) ? (value as T) : REFUSED;

// Absent, null, or of the member's type; anything else is left out.
export const optional =
  <T>(field: Field<T>): Field<T | null | undefined> =>
  (value) => {
    if (value === undefined || value === null) return value;
    const read = field(value);
    return read === REFUSED ? undefined : read;
  };

export const recordField =
  <T>(read: (value: unknown) => T | null): Field<T> =>
  (value) =>
    read(value) ?? REFUSED;

// A list keeps the items that read; a list that is not one is refused.
export const listField =
  <T>(read: (value: unknown) => T | null): Field<T[]> =>
  (value) =>
    Array.isArray(value) ? readList(value, read) : REFUSED;

// An optional member may also be read as null, as the service may send it.
export type Shape<T> = {
  [Member in keyof T]-?: undefined extends T[Member] ? Field<T[Member] | null> : Field<T[Member]>;
};

const isPlainRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export function recordReader<T>(shape: Shape<T>): (value: unknown) => T | null {
  const members = Object.entries(shape) as Array<[string, Field<unknown>]>;
  return (value) => {
    if (!isPlainRecord(value)) return null;
    const record: Record<string, unknown> = {};
    for (const [name, field] of members) {
      const read = field(value[name]);
      if (read === REFUSED) return null;
      if (read !== undefined) record[name] = read;
    }
    return record as T;
  };
}

// The items of an answer's list that read; no list reads as an empty one.
export function readList<T>(value: unknown, read: (item: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  const items: T[] = [];
  for (const item of value) {
    const record = read(item);
    if (record !== null) items.push(record);
  }
  return items;
}
