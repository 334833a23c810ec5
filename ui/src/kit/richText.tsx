// The light markup of messages and posts. Every piece of the text ends up as a
// React text node or an attribute of an element the renderer chose, so nothing
// written in a message ever becomes page markup.
import { useState, type MouseEvent, type ReactNode } from 'react';
import { readMarkup, type InlineRun, type MarkupLine } from '../markup/scanner';
import { openExternal } from './openExternal';
import { ZoomableImage } from './ZoomableImage';
import './kit.css';

export interface RichTextOptions {
  // Pictures from web addresses load only on request unless the text is trusted
  // (the user's own), so a peer cannot learn when a message is read.
  loadRemotePictures?: boolean;
}

// Web addresses, and invitation links ("lumoraim://…"), which open the
// add-contact dialog in this window.
const WEB_ADDRESS = /(?:https?|lumoraim):\/\/[^\s<>"')\]]+/g;
const INVITATION_ADDRESS = /^lumoraim:/i;
// The window event that hands an invitation link to the add-contact dialog.
export const INVITATION_LINK_EVENT = 'lumora:invitation-link';
const PICTURE_ADDRESS = /\.(?:png|jpe?g|gif|webp|svg)(?:\?\S*)?$/i;

export const isPictureAddress = (url: string) => PICTURE_ADDRESS.test(url);

// Splits text at the runs of a pattern; the callbacks draw the runs and the rest.
function splitRuns(
  text: string,
  pattern: RegExp,
  run: (match: string, key: string) => ReactNode,
  rest: (piece: string, key: string) => ReactNode[],
  keyPrefix: string,
): ReactNode[] {
  const nodes: ReactNode[] = [];
  let last = 0;
  let index = 0;
  for (const match of text.matchAll(new RegExp(pattern.source, pattern.flags))) {
    const start = match.index ?? 0;
    if (start > last) nodes.push(...rest(text.slice(last, start), `${keyPrefix}r${index}`));
    nodes.push(run(match[0], `${keyPrefix}m${index}`));
    last = start + match[0].length;
    index += 1;
  }
  if (last < text.length) nodes.push(...rest(text.slice(last), `${keyPrefix}r${index}`));
  return nodes;
}

function RemotePicture({ url }: { url: string }) {
  const [shown, setShown] = useState(false);
  if (shown) return <ZoomableImage src={url} />;
  return (
    <a
      href={url}
      className="rich-remote-picture"
      title="Показать картинку"

      onClick={(event) => {
        event.preventDefault();
        event.stopPropagation();
        setShown(true);
      }}
    >
      🖼 {url}
    </a>
  );
}

function WebLink({ url }: { url: string }) {
  const open = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    void openExternal(url);
  };
  return (
    <a href={url} onClick={open} className="rich-link">
      {url}
    </a>
  );
}

function InvitationLink({ url }: { url: string }) {
  const open = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    window.dispatchEvent(new CustomEvent(INVITATION_LINK_EVENT, { detail: url }));
  };
  return (
    <a href={url} onClick={open} className="rich-link" title="Добавить контакт по приглашению">
      {url}
    </a>
  );
}

function linkNodes(text: string, key: string, options: RichTextOptions): ReactNode[] {
  return splitRuns(
    text,
    WEB_ADDRESS,
    (url, runKey) => {
      if (INVITATION_ADDRESS.test(url)) return <InvitationLink key={runKey} url={url} />;
      if (!isPictureAddress(url)) return <WebLink key={runKey} url={url} />;
      return options.loadRemotePictures ? <ZoomableImage key={runKey} src={url} /> : <RemotePicture key={runKey} url={url} />;
    },
    (piece) => [piece],
    key,
  );
}

function inlineNodes(runs: readonly InlineRun[], key: string, options: RichTextOptions): ReactNode[] {
  return runs.map((run, index) => {
    const runKey = `${key}r${index}`;
    switch (run.kind) {
      case 'code':
        return (
          <code key={runKey} className="rich-code">
            {run.text}
          </code>
        );
      case 'strike':
        return <s key={runKey}>{linkNodes(run.text, runKey, options)}</s>;
      case 'strong':
        return <strong key={runKey}>{linkNodes(run.text, runKey, options)}</strong>;
      case 'emphasis':
        return <em key={runKey}>{linkNodes(run.text, runKey, options)}</em>;
      case 'text':
        return linkNodes(run.text, runKey, options);
    }
  });
}

// The runs of the lines of one kind from a line on: consecutive quote lines
// make one quote, consecutive items one list.
function consecutiveRuns(lines: readonly MarkupLine[], from: number, kind: 'quote' | 'item'): InlineRun[][] {
  const runs: InlineRun[][] = [];
  for (let i = from; i < lines.length; i += 1) {
    const line = lines[i];
    if (line.kind !== kind) break;
    runs.push(line.runs);
  }
  return runs;
}

function blockNodes(lines: readonly MarkupLine[], key: string, options: RichTextOptions): ReactNode[] {
  const nodes: ReactNode[] = [];
  let i = 0;
  while (i < lines.length) {
    const line = lines[i];
    const lineKey = `${key}l${i}`;
    if (line.kind === 'heading') {
      const Tag = `h${line.heading.level}` as const;
      nodes.push(
        <Tag key={lineKey} className="rich-heading" style={{ fontSize: line.heading.size }}>
          {inlineNodes(line.runs, lineKey, options)}
        </Tag>,
      );
      i += 1;
    } else if (line.kind === 'quote') {
      const quoted = consecutiveRuns(lines, i, 'quote');
      i += quoted.length;
      nodes.push(
        <blockquote key={lineKey} className="rich-quote">
          {quoted.map((runs, index) => (
            <span key={index}>
              {index > 0 ? <br /> : null}
              {inlineNodes(runs, `${lineKey}q${index}`, options)}
            </span>
          ))}
        </blockquote>,
      );
    } else if (line.kind === 'item') {
      const items = consecutiveRuns(lines, i, 'item');
      i += items.length;
      const List = line.numbered ? 'ol' : 'ul';
      nodes.push(
        <List key={lineKey} className="rich-list">
          {items.map((runs, index) => (
            <li key={index}>{inlineNodes(runs, `${lineKey}i${index}`, options)}</li>
          ))}
        </List>,
      );
    } else if (line.kind === 'blank') {
      nodes.push(<br key={lineKey} />);
      i += 1;
    } else {
      nodes.push(<div key={lineKey}>{inlineNodes(line.runs, lineKey, options)}</div>);
      i += 1;
    }
  }
  return nodes;
}

export function renderRichText(text: string, options: RichTextOptions = {}): ReactNode[] {
  if (text.startsWith('data:image/')) return [<ZoomableImage key="picture" src={text} />];
  return readMarkup(text).flatMap((piece, index) =>
    piece.kind === 'fence' ? (
      <pre key={`f${index}`} className="rich-code-block">
        {piece.code}
      </pre>
    ) : (
      blockNodes(piece.lines, `p${index}`, options)
    ),
  );
}
