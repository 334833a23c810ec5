import type { ReactNode } from 'react';
import './contacts.css';

// Marks the first occurrence of the query in the name. The query is taken as
// typed, blanks included, so "ab " marks only where the name has the blank too.
export function highlightMatch(name: string, query: string): ReactNode {
  if (!query || !query.replace(/^@/, '')) return name;
  const at = name.toLowerCase().indexOf(query.toLowerCase());
  if (at < 0) return name;
  const end = at + query.length;
  return (
    <>
      {name.slice(0, at)}
      <mark className="name-match">{name.slice(at, end)}</mark>
      {name.slice(end)}
    </>
  );
}
