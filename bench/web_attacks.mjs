// On demand, never in the test command: times `qxvrn serve` under the attacks a shared host must
// withstand, on 127.0.0.1 only, and prints one line per figure.
//
//   node bench/web_attacks.mjs [BIN_DIR] [SECONDS_OF_GUESSING]
//
// Figures: guesses checked per minute against one account from one address; the time to answer
// the sign-in page with 100 signed-in pages waiting, and with 32 slow sockets; the server's
// resident memory after 20 sign-ins with 50 MiB names.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const bin = path.resolve(process.argv[2] || 'build/bin');
const guessSeconds = Number(process.argv[3] || 60);
const qxvrn = path.join(bin, 'qxvrn');
const dir = mkdtempSync(path.join(os.tmpdir(), 'qxvrn-bench-'));
const db = 'sqlite:' + path.join(dir, 'demo.db');
const out = execFileSync(qxvrn, ['--db', db, 'demo-db', '--employees', '20'], { cwd: dir, encoding: 'utf8' });
const [, user, password] = /Usuario: (\S+)\s+Clave: (\S+)/.exec(out);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const port = 20000 + Math.floor(Math.random() * 20000);
const server = spawn(qxvrn, ['--db', db, 'serve', '--listen', '127.0.0.1:' + port, '--idle', '60'], { cwd: dir, stdio: ['ignore', 'pipe', 'inherit'] });
let said = '';
server.stdout.on('data', (d) => { said += d; });
while (!said.includes('atendiendo')) await sleep(50);

function request(opts) {
  return new Promise((resolve) => {
    const req = http.request({ host: '127.0.0.1', port, agent: false, method: opts.method || 'GET', path: opts.path,
      headers: opts.headers || {}, localAddress: opts.localAddress }, (res) => {
      let body = '';
      res.on('data', (d) => { body += d; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on('error', (e) => resolve({ status: 0, body: String(e) }));
    if (opts.body !== undefined) req.write(opts.body);
    req.end();
  });
}
const login = (u, p, localAddress) => {
  const body = JSON.stringify({ user: u, password: p });
  return request({ method: 'POST', path: '/api/login', body, localAddress,
    headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) } });
};
async function signInPage() {
  const t0 = process.hrtime.bigint();
  const r = await request({ path: '/login.html' });
  return { status: r.status, ms: Number(process.hrtime.bigint() - t0) / 1e6 };
}
const rss = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${server.pid}/status`, 'utf8'))[1]) / 1024;

// 1. Guesses against one account from one address, 32 at a time, for guessSeconds.
{
  let checked = 0;
  const until = Date.now() + guessSeconds * 1000;
  const guesser = async () => {
    while (Date.now() < until) {
      const r = await login(user, 'adivinanza', '127.0.0.2');
      if (r.status === 401) ++checked;
      else await sleep(50);
    }
  };
  await Promise.all(Array.from({ length: 32 }, guesser));
  console.log(`guesses checked per minute, one account, one address: ${Math.round(checked * 60 / guessSeconds)}`);
}
// 1b. The same with the name padded to the field's 20 characters and a different suffix each time,
// which the look-up reads as the same user.
{
  let checked = 0, n = 0;
  const until = Date.now() + guessSeconds * 1000;
  const guesser = async () => {
    while (Date.now() < until) {
      const r = await login(user.padEnd(20, ' ') + (n++), 'adivinanza', '127.0.0.5');
      if (r.status === 401) ++checked;
      else await sleep(50);
    }
  };
  await Promise.all(Array.from({ length: 32 }, guesser));
  console.log(`guesses checked per minute, one account, names padded and suffixed: ${Math.round(checked * 60 / guessSeconds)}`);
}

// 2. 100 signed-in pages waiting on the state; the sign-in page meanwhile.
{
  const users = [];
  for (let i = 0; i < 34; ++i) {
    const name = 'banco' + i;
    execFileSync(qxvrn, ['--db', db, 'user', 'add', name], { cwd: dir, input: 'Clave-de-prueba-' + i + '\n' });
    users.push([name, 'Clave-de-prueba-' + i]);
  }
  const sids = [];
  for (let i = 0; sids.length < 100; ++i) {
    const [u, p] = users[i % users.length];
    const r = await login(u, p, '127.0.0.3');
    const m = /qxvrn_sid=([0-9a-f]+)/.exec(r.headers['set-cookie']?.[0] || '');
    if (m) sids.push(m[1]);
    else { console.log('sign-in refused: ' + r.status + ' ' + r.body); break; }
  }
  const polls = sids.map((s) => request({ path: '/api/state?since=999999', headers: { Cookie: 'qxvrn_sid=' + s } }));
  await sleep(1000);
  const times = [];
  for (let i = 0; i < 10; ++i) times.push((await signInPage()).ms);
  console.log(`sign-in page with ${sids.length} signed-in pages waiting: max ${Math.max(...times).toFixed(1)} ms`);
  await Promise.race([Promise.all(polls), sleep(20000)]);
}

// 3. 32 sockets that start a request and never finish it.
{
  const slow = Array.from({ length: 32 }, () => {
    const c = net.connect(port, '127.0.0.1');
    c.on('error', () => {});
    c.write('GET /login.html HTTP/1.1\r\nHost: 127.0.0.1\r\n');
    const drip = setInterval(() => c.write('X-Lento: 1\r\n'), 4000);
    c.on('close', () => clearInterval(drip));
    return c;
  });
  await sleep(1000);
  const r = await Promise.race([signInPage(), sleep(60000).then(() => ({ status: 0, ms: 60000 }))]);
  console.log(`sign-in page with 32 slow sockets: ${r.ms.toFixed(1)} ms (status ${r.status})`);
  for (const c of slow) c.destroy();
}

// 4. 20 sign-ins with names of 50 MiB each.
{
  const before = rss();
  const name = 'x'.repeat(50 << 20);
  for (let i = 0; i < 20; ++i) {
    const r = await login(name + i, 'x', '127.0.0.4');
    if (i === 0) console.log(`oversized name answered ${r.status}`);
  }
  await sleep(1000);
  console.log(`server memory after 20 names of 50 MiB: ${rss().toFixed(0)} MiB (before ${before.toFixed(0)} MiB)`);
}

server.kill('SIGTERM');
await new Promise((r) => server.on('exit', r));
