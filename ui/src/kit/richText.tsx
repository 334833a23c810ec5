// The light markup of messages and posts. Every piece of the text ends up as a
// React text node or an attribute of an element the renderer chose, so nothing
// written in a message ever becomes page markup.
import { useState, type MouseEvent, type ReactNode } from 'react';
import { EMPHASIS, emphasisInner, FENCE, headingOf, INLINE_CODE, LIST_ITEM, QUOTE_PREFIX } from '../markup/patterns';
import { openExternal } from './openExternal';
import { ZoomableImage } from './ZoomableImage';
import './kit.css';

export interface RichTextOptions {
  // Pictures from web addresses load only on request unless the text is trusted
  // (the user's own), so a peer cannot learn when a message is read.
  loadRemotePictures?: boolean;
}

const WEB_ADDRESS = /https?:\/\/[^\s<>"')\]]+/g;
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

function linkNodes(text: string, key: string, options: RichTextOptions): ReactNode[] {
  return splitRuns(
    text,
    WEB_ADDRESS,
    (url, runKey) => {
      if (!isPictureAddress(url)) return <WebLink key={runKey} url={url} />;
      return options.loadRemotePictures ? <ZoomableImage key={runKey} src={url} /> : <RemotePicture key={runKey} url={url} />;
    },
    (piece) => [piece],
    key,
  );
}

function emphasisNode(run: string, key: string, options: RichTextOptions): ReactNode {
  const inner = linkNodes(emphasisInner(run), key, options);
  if (run.startsWith('~~')) return <s key={key}>{inner}</s>;
  if (run.startsWith('**')) return <strong key={key}>{inner}</strong>;
  return <em key={key}>{inner}</em>;
}

function inlineNodes(text: string, key: string, options: RichTextOptions): ReactNode[] {
  return splitRuns(
    text,
    INLINE_CODE,
    (code, runKey) => (
      <code key={runKey} className="rich-code">
        {code.slice(1, -1)}
      </code>
    ),
    (piece, pieceKey) =>
      splitRuns(
        piece,
        EMPHASIS,
        (run, runKey) => emphasisNode(run, runKey, options),
        (rest, restKey) => linkNodes(rest, restKey, options),
        pieceKey,
      ),
    key,
  );
}

function blockNodes(piece: string, key: string, options: RichTextOptions): ReactNode[] {
  const lines = piece.split('\n');
  const nodes: ReactNode[] = [];
  let i = 0;
  while (i < lines.length) {
    const line = lines[i];
    const lineKey = `${key}l${i}`;
    const heading = headingOf(line);
    if (heading) {
      const Tag = `h${heading.level}` as const;
      nodes.push(
        <Tag key={lineKey} className="rich-heading" style={{ fontSize: heading.size }}>
          {inlineNodes(line.slice(heading.prefix.length), lineKey, options)}
        </Tag>,
      );
      i += 1;
    } else if (line.startsWith(QUOTE_PREFIX)) {
      const quoted: string[] = [];
      while (i < lines.length && lines[i].startsWith(QUOTE_PREFIX)) quoted.push(lines[i++].slice(QUOTE_PREFIX.length));
      nodes.push(
        <blockquote key={lineKey} className="rich-quote">
          {quoted.map((text, index) => (
            <span key={index}>
              {index > 0 ? <br /> : null}
              {inlineNodes(text, `${lineKey}q${index}`, options)}
            </span>
          ))}
        </blockquote>,
      );
    } else if (LIST_ITEM.test(line)) {
      const numbered = LIST_ITEM.exec(line)?.[1] !== undefined;
      const items: string[] = [];
      let item: RegExpExecArray | null;
      while (i < lines.length && (item = LIST_ITEM.exec(lines[i]))) {
        items.push(item[2]);
        i += 1;
      }
      const List = numbered ? 'ol' : 'ul';
      nodes.push(
        <List key={lineKey} className="rich-list">
          {items.map((text, index) => (
            <li key={index}>{inlineNodes(text, `${lineKey}i${index}`, options)}</li>
          ))}
        </List>,
      );
    } else if (line === '') {
      nodes.push(<br key={lineKey} />);
      i += 1;
    } else {
      nodes.push(<div key={lineKey}>{inlineNodes(line, lineKey, options)}</div>);
      i += 1;
    }
  }
  return nodes;
}

export function renderRichText(text: string, options: RichTextOptions = {}): ReactNode[] {
  if (text.startsWith('data:image/')) return [<ZoomableImage key="picture" src={text} />];
  const nodes: ReactNode[] = [];
  let last = 0;
  let index = 0;
  for (const fence of text.matchAll(FENCE)) {
    const start = fence.index ?? 0;
    if (start > last) nodes.push(...blockNodes(text.slice(last, start), `p${index}`, options));
    nodes.push(
      <pre key={`f${index}`} className="rich-code-block">
        {fence[2]}
      </pre>,
    );
    last = start + fence[0].length;
    index += 1;
  }
  if (last < text.length) nodes.push(...blockNodes(text.slice(last), `p${index}`, options));
  return nodes;
}
