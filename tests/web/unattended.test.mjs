// The loan import called by another system: POST /api/unattended/TVRN:WNDIMPMPC with an API token,
// refused without a live token of that procedure or for a file outside the import folder; a run
// answers its own RRU rows, also when two run at once.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { tempDir, demoDatabase, addUser, startServer, sql, QXVRN } from './support.mjs';

let dir, demo, server, lender, other;
const token = (...a) => execFileSync(QXVRN, ['--db', demo.db, 'token', ...a], { cwd: dir, encoding: 'utf8' }).trim();

// One MTX line of 41 columns.
const mtx = (card, concept) => (card.padEnd(4) + concept.padEnd(4) + '0' + '0000150000' + '00' + ' ' + '060315' +
  'LIBRE INVERSI');

before(async () => {
  dir = tempDir();
  demo = demoDatabase(dir);
  addUser(dir, demo.db, 'api', 'Clave-del-api-1');
  execFileSync(QXVRN, ['--db', demo.db, 'user', 'grant', 'api', 'Tvrn:WndImpMPC'], { cwd: dir });
  lender = token('add', 'lender', '--user', 'api', '--procedure', 'TVRN:WNDIMPMPC');
  other = token('add', 'other', '--user', 'api', '--procedure', 'TVRN:WNDIMPAUS');
  mkdirSync(path.join(dir, 'importar'), { recursive: true });
  const card = sql(dir, 'select EMPLEADO from EMP order by EMPLEADO limit 1').slice(0, 4);
  writeFileSync(path.join(dir, 'importar', 'uno.txt'), mtx(card, 'ZZ1') + '\r\n');
  writeFileSync(path.join(dir, 'importar', 'dos.txt'), mtx(card, 'ZZ2') + '\r\n' + mtx(card, 'ZZ2') + '\r\n');
  writeFileSync(path.join(dir, 'fuera.txt'), mtx(card, 'ZZ3') + '\r\n');
  server = await startServer(dir, demo.db);
});

after(async () => {
  await server?.stop();
});

function call(secret, body, headers = {}) {
  return fetch(server.url + '/api/unattended/TVRN:WNDIMPMPC', {
    method: 'POST',
    headers: { ...(secret ? { Authorization: 'Bearer ' + secret } : {}), ...headers },
    body,
  });
}

test('refusals: no token, another procedure, a file outside the import folder, a revoked token', async () => {
  assert.equal((await call(null, JSON.stringify({ file: 'uno.txt' }))).status, 401);
  assert.equal((await call('0'.repeat(64), JSON.stringify({ file: 'uno.txt' }))).status, 401);
  assert.equal((await call(other, JSON.stringify({ file: 'uno.txt' }))).status, 403);
  for (const name of ['../fuera.txt', path.join(dir, 'fuera.txt'), '..', 'noexiste.txt'])
    assert.equal((await call(lender, JSON.stringify({ file: name }))).status, 403, name);
  const t = token('add', 'breve', '--user', 'api', '--procedure', 'TVRN:WNDIMPMPC');
  token('revoke', 'breve');
  assert.equal((await call(t, JSON.stringify({ file: 'uno.txt' }))).status, 401);
});

test('two runs at once answer their own rows; an upload lands in the import folder', async () => {
  const marked = () => Number(sql(dir, "select count(*) from MPC where OBS_ERR = 'Cpt'"));
  const before = marked();
  const [a, b] = await Promise.all([call(lender, JSON.stringify({ file: 'uno.txt' })),
                                    call(lender, JSON.stringify({ file: 'dos.txt' }))]);
  assert.equal(a.status, 200);
  assert.equal(b.status, 200);
  const ra = await a.json(), rb = await b.json();
  assert.notEqual(ra.run, rb.run);
  assert.deepEqual(ra.rows, ['El Concepto ZZ1 No Tiene Sustituto - NO IMPORTADO',
                             'IMPORTACION REALIZADA ' + path.join(dir, 'importar', 'uno.txt') + ' NROREGISTROS 1']);
  assert.deepEqual(rb.rows, ['El Concepto ZZ2 No Tiene Sustituto - NO IMPORTADO',
                             'El Concepto ZZ2 No Tiene Sustituto - NO IMPORTADO',
                             'IMPORTACION REALIZADA ' + path.join(dir, 'importar', 'dos.txt') + ' NROREGISTROS 2']);

  const form = new FormData();
  form.append('file', new Blob([mtx('0000', 'ZZ4') + '\r\n']), 'subido.txt');
  const u = await call(lender, form);
  assert.equal(u.status, 200);
  assert.deepEqual((await u.json()).rows,
                   ['IMPORTACION REALIZADA ' + path.join(dir, 'importar', 'subido.txt') + ' NROREGISTROS 1']);
  assert.equal(marked(), before + 3);
});
