import { cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { hostileText, ordinaryText } from '../markup/hostileTexts';
import { installFakeBridge, settle } from '../test/fakeBridge';
import { renderRichText } from './richText';

afterEach(cleanup);

// The rendered tree in a short form: tags with the attributes that matter, and text.
function shape(node: Node): string {
  if (node.nodeType === Node.TEXT_NODE) return node.textContent ?? '';
  const element = node as Element;
  const tag = element.tagName.toLowerCase();
  const children = [...element.childNodes].map(shape).join('');
  if (tag === 'a') return `<a ${element.getAttribute('href')}>${children}</a>`;
  if (tag === 'img') return `<img ${element.getAttribute('src')}>`;
  if (tag === 'br') return '<br>';
  if (tag === 'span' && !element.className) return children;
  return `<${tag}>${children}</${tag}>`;
}

function rendered(text: string, loadRemotePictures = true): string {
  const { container } = render(<div>{renderRichText(text, { loadRemotePictures })}</div>);
  return [...(container.firstChild as Element).childNodes].map(shape).join('');
}

describe('rich text rendering', () => {
  const cases: Array<[string, string, string]> = [
    ['plain line', 'привет', '<div>привет</div>'],
    ['fence with label on one line is an empty block', '```word```', '<pre></pre>'],
    ['fence with content', '```js\nconst a = 1;\n```', '<pre>const a = 1;\n</pre>'],
    ['line feeds around a fence', 'a\n```\nx```\nb', '<div>a</div><br><pre>x</pre><br><div>b</div>'],
    ['unclosed fence is text', '```abc', '<div>```abc</div>'],
    ['headings', '# one\n## two\n### three', '<h1>one</h1><h2>two</h2><h3>three</h3>'],
    ['hash without blank is a line', '#tag', '<div>#tag</div>'],
    ['quote joins following lines', '> a\n> b\nc', '<blockquote>a<br>b</blockquote><div>c</div>'],
    ['numbered list counts from one', '3. a\n4. b\n5. c', '<ol><li>a</li><li>b</li><li>c</li></ol>'],
    ['list of the first kind', '- a\n1. b', '<ul><li>a</li><li>b</li></ul>'],
    ['blank-only line is a line', '   ', '<div>   </div>'],
    ['inline code is kept literal', 'x `*a*` y', '<div>x <code>*a*</code> y</div>'],
    ['italic between digits', '2*3*4', '<div>2<em>3</em>4</div>'],
    [
      'bold with a link inside',
      '**see https://a.example/x**',
      '<div><strong>see <a https://a.example/x>https://a.example/x</a></strong></div>',
    ],
    ['bold inside strike keeps asterisks', '~~a **b** c~~', '<div><s>a **b** c</s></div>'],
    ['address ends before a parenthesis', '(https://a.example/p)', '<div>(<a https://a.example/p>https://a.example/p</a>)</div>'],
    ['full stop stays in the link', 'https://a.example/p.', '<div><a https://a.example/p.>https://a.example/p.</a></div>'],
    ['picture address with capitals and query', 'https://a.example/c.PNG?w=1', '<div><img https://a.example/c.PNG?w=1></div>'],
    ['data picture text is one picture', 'data:image/png;base64,AAAA and more', '<img data:image/png;base64,AAAA and more>'],
    [
      'hostile markup stays text',
      '<img src=x onerror=alert(1)><script>alert(2)</script>',
      '<div><img src=x onerror=alert(1)><script>alert(2)</script></div>',
    ],
    ['javascript address is not a link', 'javascript:alert(1)', '<div>javascript:alert(1)</div>'],
    [
      'invitation link is a link',
      'add me: lumoraim://add/AbC123xyz, thanks',
      '<div>add me: <a lumoraim://add/AbC123xyz,>lumoraim://add/AbC123xyz,</a> thanks</div>',
    ],
    ['another scheme is not a link', 'lumorax://add/AbC123', '<div>lumorax://add/AbC123</div>'],
    [
      'quote in an address ends it',
      'https://a.example/"onmouseover="x',
      '<div><a https://a.example/>https://a.example/</a>"onmouseover="x</div>',
    ],
  ];
  for (const [name, text, expected] of cases) {
    it(name, () => expect(rendered(text)).toBe(expected));
  }

  it('never creates elements from the text', () => {
    const { container } = render(<div>{renderRichText('<b onclick="x()">hi</b>\n> <i>q</i>')}</div>);
    expect(container.querySelector('b, i, script, [onclick]')).toBeNull();
    expect(container.textContent).toContain('<b onclick="x()">hi</b>');
  });

  it('shows a peer picture as a link until it is asked for', () => {
    const { container } = render(<div>{renderRichText('https://t.example/p.gif', { loadRemotePictures: false })}</div>);
    expect(container.querySelector('img')).toBeNull();
    fireEvent.click(container.querySelector('a') as Element);
    expect(container.querySelector('img')?.getAttribute('src')).toBe('https://t.example/p.gif');
  });

  it('opens links in the system browser, and in a new context when the shell refuses', async () => {
    const bridge = installFakeBridge().answer('plugin:opener|open_url', null);
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    const { container } = render(<div>{renderRichText('https://a.example/')}</div>);
    const link = container.querySelector('a') as Element;
    const navigation = fireEvent.click(link);
    expect(navigation).toBe(false);
    await settle();
    expect(bridge.callsOf('plugin:opener|open_url')).toEqual([{ url: 'https://a.example/' }]);
    expect(open).not.toHaveBeenCalled();

    bridge.fail('plugin:opener|open_url', 'operation not allowed');
    fireEvent.click(link);
    await settle();
    expect(open).toHaveBeenCalledWith('https://a.example/', '_blank', 'noopener,noreferrer');
    open.mockRestore();
  });

  it('zooms a picture on click and closes on the backdrop only', () => {
    const { container } = render(<div>{renderRichText('https://a.example/p.png', { loadRemotePictures: true })}</div>);
    fireEvent.click(container.querySelector('img') as Element);
    const backdrop = container.querySelector('.zoom-backdrop') as Element;
    fireEvent.click(backdrop.querySelector('img') as Element);
    expect(container.querySelector('.zoom-backdrop')).not.toBeNull();
    fireEvent.click(backdrop);
    expect(container.querySelector('.zoom-backdrop')).toBeNull();
  });

  // Texts that draw as one line or one block: a reader whose time grew with the
  // square of their length took many times an ordinary message's drawing.
  it.each([
    ['unclosed fence', 'a', '```'],
    ['unclosed code', 'a', '`'],
    ['asterisks', '*', ''],
    ['long link', 'a', 'https://'],
  ])('draws %s faster than an ordinary message of its length', (_name, unit, head) => {
    const length = 100_000;
    const fastest = (text: string) => {
      let best = Infinity;
      for (let run = 0; run < 3; run += 1) {
        const start = performance.now();
        renderRichText(text);
        best = Math.min(best, performance.now() - start);
      }
      return best;
    };
    expect(fastest(hostileText(length, unit, head))).toBeLessThan(fastest(ordinaryText(length)));
  });
});
