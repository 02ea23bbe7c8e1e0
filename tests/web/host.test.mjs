// The host as an attacker and a careless colleague would try it, without a browser: the Host
// header, what a client that has not signed in can make the server hold, guesses at the sign-in,
// the sessions a user may keep, waiting pages and slow clients, and HTTPS.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import http from 'node:http';
import https from 'node:https';
import net from 'node:net';
import path from 'node:path';
import { tempDir, demoDatabase, addUser, startServer, QXVRN } from './support.mjs';

let dir, demo, server;
const lone = { user: 'sinderechos', password: 'Clave-sin-derechos-1' };

before(async () => {
  dir = tempDir();
  demo = demoDatabase(dir);
  addUser(dir, demo.db, lone.user, lone.password);
  server = await startServer(dir, demo.db);
});

after(async () => {
  if (server) await server.stop();
});

// One request; resolves {status, headers, body}. opts: method, path, headers, body, localAddress.
function request(opts, base = server, client = http) {
  return new Promise((resolve, reject) => {
    const req = client.request({ host: '127.0.0.1', port: base.port, method: opts.method || 'GET', path: opts.path,
      headers: opts.headers || {}, localAddress: opts.localAddress, rejectUnauthorized: false, agent: false }, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (d) => { body += d; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on('error', reject);
    if (opts.body !== undefined) req.write(opts.body);
    req.end();
  });
}

function login(user, password, extra = {}) {
  const body = JSON.stringify({ user, password });
  return request({ method: 'POST', path: '/api/login', body, localAddress: extra.localAddress,
    headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body), ...(extra.headers || {}) } });
}

const sid = (r) => /qxvrn_sid=([0-9a-f]+)/.exec(r.headers['set-cookie']?.[0] || '')?.[1];
const asSession = (id) => ({ Cookie: 'qxvrn_sid=' + id });

test('the Host header must name this server', async () => {
  const cases = [
    ['127.0.0.1:' + server.port, 200],
    ['localhost:' + server.port, 200],
    ['evil.example:' + server.port, 421],
    ['127.0.0.1:1', 421],
    ['127.0.0.1.nip.io:' + server.port, 421],
  ];
  for (const [host, status] of cases) {
    const r = await request({ path: '/login.html', headers: { Host: host } });
    assert.equal(r.status, status, 'Host: ' + host);
  }
});

test('what a client that has not signed in can send is bounded, and wrong shapes get 400', async () => {
  const json = { 'Content-Type': 'application/json' };
  const big = JSON.stringify({ user: 'demo'.repeat(50000), password: 'x' });
  const deep = '{"user":' + '['.repeat(100) + ']'.repeat(100) + ',"password":"x"}';
  const cases = [
    [{ body: big, headers: { ...json, 'Content-Length': big.length } }, 413],
    [{ body: '{}', headers: { ...json, 'Transfer-Encoding': 'chunked' } }, 411],
    [{ body: deep, headers: { ...json, 'Content-Length': deep.length } }, 400],
    [{ body: '{"user":5,"password":[]}', headers: { ...json, 'Content-Length': 24 } }, 400],
    [{ body: '[1]', headers: { ...json, 'Content-Length': 3 } }, 400],
  ];
  for (const [opts, status] of cases) {
    const r = await request({ method: 'POST', path: '/api/login', ...opts });
    assert.equal(r.status, status, r.body);
    assert.ok(!Object.keys(r.headers).some((h) => /exception/i.test(h)), JSON.stringify(r.headers));
  }
  // Signed in, the events and answers of the wrong types are refused the same way.
  const s = await login(demo.user, demo.password);
  const { csrf } = JSON.parse(s.body);
  for (const [p, body] of [['/api/event', { lane: 'x', window: 1, event: {} }], ['/api/event', { lane: 1, window: -1, event: {} }],
    ['/api/answer', { lane: 1, dialog: 'x' }], ['/api/run', { path: ['a'] }], ['/api/run', { path: 3 }]]) {
    const text = JSON.stringify(body);
    const r = await request({ method: 'POST', path: p, body: text,
      headers: { ...json, 'Content-Length': text.length, 'X-CSRF-Token': csrf, ...asSession(sid(s)) } });
    assert.equal(r.status, 400, p + ' ' + text + ' ' + r.body);
  }
  const st = await request({ path: '/api/state?since=abc', headers: asSession(sid(s)) });
  assert.equal(st.status, 400);
});

test('guesses sent at once are counted before they are checked, under the name the look-up reads', async () => {
  // "demo", blanks to the field's 20 characters, then anything: the same account.
  const alias = demo.user.padEnd(20, ' ') + 'x';
  const guesses = await Promise.all(Array.from({ length: 30 }, () => login(alias, 'adivinanza', { localAddress: '127.0.0.3' })));
  // One is checked; the others find the delay it started (a loaded machine may let one more
  // through once a second has passed).
  const checked = guesses.filter((g) => g.status === 401).length;
  assert.ok(checked >= 1 && checked <= 2, guesses.map((g) => g.status).join(','));
  assert.equal(guesses.filter((g) => g.status === 429).length, 30 - checked);
  // The right password from the address that guessed waits too...
  assert.equal((await login(demo.user, demo.password, { localAddress: '127.0.0.3' })).status, 429);
  // ...but the user, from an address of their own, is let in at once.
  assert.equal((await login(demo.user, demo.password, { localAddress: '127.0.0.4' })).status, 200);
});

test('a sign-in always gets a fresh session id; a user keeps at most three sessions', async () => {
  const first = await login(demo.user, demo.password, { localAddress: '127.0.0.5' });
  const again = await login(demo.user, demo.password, { localAddress: '127.0.0.5', headers: asSession(sid(first)) });
  assert.notEqual(sid(again), sid(first));
  assert.equal((await request({ path: '/api/session', headers: asSession(sid(first)) })).status, 401);
  const more = [];
  for (let i = 0; i < 3; ++i) more.push(await login(demo.user, demo.password, { localAddress: '127.0.0.5' }));
  assert.equal((await request({ path: '/api/session', headers: asSession(sid(again)) })).status, 401, 'the oldest went');
  for (const m of more) assert.equal((await request({ path: '/api/session', headers: asSession(sid(m)) })).status, 200);
});

test('uploads need a right to an import', async () => {
  const s = await login(lone.user, lone.password, { localAddress: '127.0.0.6' });
  const { csrf } = JSON.parse(s.body);
  const body = '--b\r\nContent-Disposition: form-data; name="file"; filename="x.txt"\r\n\r\nx\r\n--b--\r\n';
  const r = await request({ method: 'POST', path: '/api/upload', body,
    headers: { 'Content-Type': 'multipart/form-data; boundary=b', 'Content-Length': body.length, 'X-CSRF-Token': csrf, ...asSession(sid(s)) } });
  assert.equal(r.status, 403);
  assert.match(JSON.parse(r.body).error, /derecho a ninguna importación/);
});

test('waiting pages and slow clients leave the sign-in page answered at once', async () => {
  const s = await login(demo.user, demo.password, { localAddress: '127.0.0.7' });
  const polls = Array.from({ length: 20 }, () => request({ path: '/api/state?since=999999', headers: asSession(sid(s)) }));
  // Clients that open a request and never finish it.
  const slow = Array.from({ length: 32 }, () => {
    const c = net.connect(server.port, '127.0.0.1');
    c.on('error', () => {});
    c.write('GET /login.html HTTP/1.1\r\nHost: 127.0.0.1\r\n');
    return c;
  });
  await new Promise((r) => setTimeout(r, 300));
  const t0 = Date.now();
  const r = await request({ path: '/login.html' });
  const took = Date.now() - t0;
  assert.equal(r.status, 200);
  assert.ok(took < 500, 'answered in ' + took + ' ms');
  for (const c of slow) c.destroy();
  // Beyond the few a session may keep waiting, a page's look at the state is answered at once.
  let answered = 0;
  for (const p of polls) p.then(() => { ++answered; });
  await new Promise((r) => setTimeout(r, 2000));
  assert.equal(answered, polls.length - 2, 'two wait, the others were answered at once');
});

test('HTTPS with --tls-cert and --tls-key, the cookie then Secure; beyond loopback only with TLS or --insecure', async () => {
  const refused = spawnSync(QXVRN, ['--db', demo.db, 'serve', '--listen', '0.0.0.0:0'], { cwd: dir, encoding: 'utf8' });
  assert.equal(refused.status, 2);
  assert.match(refused.stderr, /use --tls-cert y --tls-key \(HTTPS\), o --insecure/);
  const cert = path.join(dir, 'cert.pem'), key = path.join(dir, 'key.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=127.0.0.1', '-days', '1',
    '-keyout', key, '-out', cert], { stdio: 'ignore' });
  const tls = await startServer(dir, demo.db, ['--tls-cert', cert, '--tls-key', key]);
  try {
    assert.match(tls.output(), /atendiendo en https:\/\/127\.0\.0\.1:\d+\//);
    const body = JSON.stringify({ user: demo.user, password: demo.password });
    const r = await request({ method: 'POST', path: '/api/login', body, localAddress: '127.0.0.8',
      headers: { 'Content-Type': 'application/json', 'Content-Length': body.length } }, tls, https);
    assert.equal(r.status, 200, r.body);
    assert.match(r.headers['set-cookie'][0], /; Secure/);
  } finally {
    await tls.stop();
  }
});
