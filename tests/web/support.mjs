// Shared set-up of the browser tests: a fresh demo database, `qxvrn serve` on a free loopback
// port, and headless Debian chromium driven by playwright-core.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const BIN = process.env.QXVRN_BIN || path.resolve(here, '../../build/bin');
export const QXVRN = path.join(BIN, 'qxvrn');

export function tempDir() {
  return mkdtempSync(path.join(os.tmpdir(), 'qxvrn-web-'));
}

// Creates the demo database in dir; returns its URL and the demo user's password.
export function demoDatabase(dir, employees = 20) {
  const db = 'sqlite:' + path.join(dir, 'demo.db');
  const out = execFileSync(QXVRN, ['--db', db, 'demo-db', '--force', '--employees', String(employees)],
    { cwd: dir, encoding: 'utf8' });
  const m = /Usuario: (\S+)\s+Clave: (\S+)/.exec(out);
  if (!m) throw new Error('demo-db no mostró la clave: ' + out);
  return { db, user: m[1], password: m[2] };
}

export function sql(dir, query) {
  return execFileSync('sqlite3', [path.join(dir, 'demo.db'), query], { encoding: 'utf8' }).trim();
}

// `qxvrn user add NAME` with its password on standard input.
export function addUser(dir, db, name, password) {
  execFileSync(QXVRN, ['--db', db, 'user', 'add', name, '--name', 'Usuario sin derechos'],
    { cwd: dir, input: password + '\n' + password + '\n', encoding: 'utf8' });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.unref();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// extra: more arguments of `serve` (--folder, --import).
export async function startServer(dir, db, extra = []) {
  const port = await freePort();
  const proc = spawn(QXVRN, ['--db', db, 'serve', '--listen', '127.0.0.1:' + port, '--idle', '5', ...extra],
    { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  proc.stdout.on('data', (d) => { out += d; });
  proc.stderr.on('data', (d) => { out += d; });
  const exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })));
  const deadline = Date.now() + 15000;
  while (!out.includes('atendiendo en')) {
    if (proc.exitCode !== null) throw new Error('qxvrn serve terminó: ' + out);
    if (Date.now() > deadline) throw new Error('qxvrn serve no arrancó: ' + out);
    await new Promise((r) => setTimeout(r, 50));
  }
  return {
    url: 'http://127.0.0.1:' + port,
    port,
    pid: proc.pid,
    output: () => out,
    async stop() {
      proc.kill('SIGTERM');
      return exited;
    },
  };
}

export async function launch() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });
}

export async function newPage(browser, width = 1366, height = 768) {
  const context = await browser.newContext({ viewport: { width, height }, locale: 'es-CO' });
  return context.newPage();
}

export async function signIn(page, url, user, password) {
  await page.goto(url + '/');
  await page.fill('#user', user);
  await page.fill('#password', password);
  await page.click('#enter');
}

// Opens a menu path by the items' texts as shown ("Préstamos", "Informes", ...).
export async function menu(page, ...texts) {
  for (const t of texts) {
    await page.locator('.menubar button:visible', { hasText: t }).filter({ hasText: new RegExp('^' + t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '$') }).first().click();
  }
}

export function win(page, title) {
  return page.locator('.win').filter({ has: page.locator('.titlebar .title', { hasText: title }) });
}

// The special-links hub on payroll 01/01 and period 2024/06/02, chosen through their look-ups.
export async function openHub(page) {
  await menu(page, 'Vivvorn', 'Enlaces Especiales');
  const hub = win(page, 'Enlaces Especiales');
  await hub.waitFor();
  await hub.locator('button[data-control="?CallLookNOM"]').click();
  await choose(page, 'Nóminas', '01', '01');
  await page.waitForFunction(() => document.querySelector('input[data-control="?GLO:CLASE_NOM"]').value.trim() === '01');
  await hub.locator('button[data-control="?CallLookCPR"]').click();
  await choose(page, 'Periodos de Nómina', '01', '01', '2024', '06', '02');
  await hub.locator('button', { hasText: 'Consolidacion' }).waitFor();
  return hub;
}

export function dialog(page) {
  return page.locator('.dialog');
}

export function shot(page, name) {
  return page.screenshot({ path: path.join('/tmp', name), fullPage: true });
}

export { writeFileSync };

// The session worker processes of a server, by process id.
export function workers(server) {
  let out = '';
  try {
    out = execFileSync('ps', ['-o', 'pid=', '--ppid', String(server.pid)], { encoding: 'utf8' });
  } catch (e) { /* none */ }
  return out.split('\n').map((l) => l.trim()).filter(Boolean).map(Number);
}

// Waits until the session runs no procedure.
export async function idle(page) {
  await page.waitForFunction(async () => !(await (await fetch('/api/state?since=0')).json()).running);
}

// The cells of a list's rows as shown.
export function cells(list) {
  return list.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent.trim())));
}

// Chooses the row of a selection window whose cells start with the given texts, then
// "Seleccionar".
export async function choose(page, title, ...cells) {
  const look = win(page, title);
  await look.waitFor();
  let row = look.locator('tbody tr');
  cells.forEach((c, i) => {
    row = row.filter({ has: page.locator(`td:nth-child(${i + 1})`, { hasText: new RegExp('^\\s*' + c + '\\s*$') }) });
  });
  await row.first().click();
  await look.locator('button', { hasText: 'Seleccionar' }).click();
  await look.waitFor({ state: 'detached' });
}

// A message box where none is expected fails the test with its text.
export async function noMessage(page) {
  if (await dialog(page).count()) throw new Error('mensaje inesperado: ' + (await dialog(page).textContent()));
}
