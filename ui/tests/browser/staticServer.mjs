// Serves a UI build on loopback as the shell serves its embedded assets: an
// unknown path answers with the page, and every answer carries the shell's
// content-security policy, with the hashes of the page's inline scripts.
import { createHash } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';

const MIME_TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
};

export function inlineScriptHashes(page) {
  const scripts = [...page.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/g)];
  return scripts.map(([, body]) => `'sha256-${createHash('sha256').update(body).digest('base64')}'`);
}

export function contentSecurityPolicy(hashes) {
  return [
    "default-src 'self'",
    ["script-src 'self'", ...hashes].join(' '),
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data: blob: http: https:",
    "media-src 'self' data: blob:",
    "font-src 'self'",
    "frame-src 'none'",
    "connect-src 'none'",
  ].join('; ');
}

async function readAsset(root, path) {
  const relative = normalize(decodeURIComponent(path)).replace(/^(\.\.[/\\])+/, '');
  const candidates = [relative.endsWith('/') ? `${relative}index.html` : relative, `${relative}.html`, `${relative}/index.html`];
  for (const candidate of candidates) {
    try {
      return { name: candidate, body: await readFile(join(root, candidate)) };
    } catch {
      // Try the next form.
    }
  }
  return { name: 'index.html', body: await readFile(join(root, 'index.html')) };
}

export async function serveBuild(root) {
  const page = await readFile(join(root, 'index.html'), 'utf8');
  const policy = contentSecurityPolicy(inlineScriptHashes(page));
  const server = createServer(async (request, response) => {
    try {
      const { pathname } = new URL(request.url ?? '/', 'http://127.0.0.1');
      const asset = await readAsset(root, pathname);
      response.writeHead(200, {
        'Content-Type': MIME_TYPES[extname(asset.name)] ?? 'application/octet-stream',
        'Content-Security-Policy': policy,
      });
      response.end(asset.body);
    } catch (error) {
      response.writeHead(500);
      response.end(String(error));
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}`, policy, close: () => new Promise((resolve) => server.close(resolve)) };
}
