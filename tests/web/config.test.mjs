// The accounting distribution concepts as a user keeps them: the browse from the menu, an insert
// through the update form whose unknown concept opens the concept lookup, the new row listed with
// its description, and the two change-log entries of the insert.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { tempDir, demoDatabase, startServer, launch, newPage, signIn, menu, win, shot, sql, idle, cells } from './support.mjs';

let dir, demo, server, browser;

before(async () => {
  dir = tempDir();
  demo = demoDatabase(dir);
  server = await startServer(dir, demo.db);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

// The fields of the form, in their order, with what the user types.
const typed = [
  ['?DEN:GRUPO', '07'],
  ['?DEN:CUENTA', '5105950010001'],
  ['?DEN:CUENTA_CR', '2505050199'],
  ['?DEN:TERCERO', '800123456'],
  ['?DEN:TIPO_TERC', 'N'],
  ['?DEN:COMPROBANTE', 'NOMAJU'],
];

test('insert a distribution concept through its form: lookup, listed, logged', async () => {
  const page = await newPage(browser);
  const sent = [];
  page.on('request', (r) => { if (r.url().includes('/api/event')) sent.push(r.postData()); });
  await signIn(page, server.url, demo.user, demo.password);
  await menu(page, 'Administracion', 'Conceptos de Distribucion Contable');
  const browse = win(page, 'Conceptos de Distribucion Contable');
  await browse.waitFor();
  const list = browse.locator('.list table');
  await list.locator('tbody tr').first().waitFor();
  assert.deepEqual(await list.locator('thead th').allTextContents(),
    ['Concepto', 'Descripcion', 'Grupo', 'Cuenta', 'Tercero', 'Tipo tercero', 'Cuenta Crédito', 'Comprobante']);
  assert.deepEqual(await browse.locator('.tab').allTextContents(), ['Por Concepto', 'Por Grupo']);
  const before = Number(sql(dir, 'select count(*) from DEN'));
  assert.equal(sql(dir, "select count(*) from LOG where TABLA='DEN'"), '0');

  await browse.locator('button', { hasText: 'Insertar' }).click();
  // The laid-out title gives way to the action.
  const form = win(page, 'Adding a DEN Record');
  await form.waitFor();
  const concept = form.locator('input[data-control="?DEN:CONCEPTO"]');
  await concept.waitFor();
  assert.ok(await concept.evaluate((e) => e === document.activeElement), 'the concept has the focus');

  // A code that is not a payroll concept opens the concept lookup; its choice replaces the code.
  await concept.fill('998');
  await concept.press('Tab');
  const lookup = win(page, 'Conceptos de Nómina');
  await lookup.waitFor();
  assert.match(await page.locator('.crumbs').first().textContent(), /Adding a DEN Record/);
  await lookup.locator('tbody tr', { hasText: 'AJUSTE AL PESO' }).click();
  await lookup.locator('button', { hasText: 'Seleccionar' }).click();
  await lookup.waitFor({ state: 'detached' });
  await page.waitForFunction(() => document.querySelector('input[data-control="?DEN:CONCEPTO"]').value.trim() === '299');

  for (const [name, value] of typed) {
    const i = form.locator(`input[data-control="${name}"]`);
    await i.fill(value);
    await i.press('Tab');
  }
  await shot(page, 'qxvrn-den-form.png');
  await form.locator('button', { hasText: 'Aceptar' }).click();
  await form.waitFor({ state: 'detached' });

  // Listed with the description read from the concept table; the third party shows 10 characters.
  const row = list.locator('tbody tr', { hasText: 'NOMAJU' });
  await row.waitFor();
  // The list may be drawn again meanwhile (the refresh after the form): read it until it settles.
  let rows = await cells(list);
  for (let i = 0; i < 50 && !rows.find((r) => r[7] === 'NOMAJU'); i++) {
    await new Promise((r) => setTimeout(r, 100));
    rows = await cells(list);
  }
  assert.deepEqual(rows.find((r) => r[7] === 'NOMAJU'),
    ['299', 'AJUSTE AL PESO', '07', '5105950010001', '800123456', 'N', '2505050199', 'NOMAJU'], sent.join('\n'));
  assert.equal(Number(sql(dir, 'select count(*) from DEN')), before + 1);
  assert.equal(sql(dir, "select CONCEPTO||'|'||GRUPO||'|'||CUENTA||'|'||CUENTA_CR||'|'||TERCERO||'|'||TIPO_TERC||'|'||COMPROBANTE from DEN where COMPROBANTE='NOMAJU'"),
    '299|07|5105950010001|2505050199|800123456|N|NOMAJU');

  // Two entries: 9 with the record before (blank for an insert), then 1 with the record saved,
  // each field at its place in the 72-character image.
  const log = sql(dir, "select ACCION||'|'||USUARIO||'|'||trim(IMAGEN, ' '||char(0)) from LOG where TABLA='DEN' order by ID").split('\n');
  assert.equal(log.length, 2, log.join('\n'));
  assert.equal(log[0], '9|' + demo.user + '|');
  assert.match(log[1], new RegExp('^1\\|' + demo.user + '\\|'));
  const at = (from, length) => sql(dir, `select substr(IMAGEN, ${from + 1}, ${length}) from LOG where TABLA='DEN' and ACCION=1`);
  const fields = [[0, 3, '299'], [5, 2, '07'], [8, 13, '5105950010001'], [25, 9, '800123456'], [46, 1, 'N'], [48, 10, '2505050199'], [65, 6, 'NOMAJU']];
  for (const [from, length, value] of fields) assert.equal(at(from, length), value, 'image at ' + from);

  await shot(page, 'qxvrn-den-browse.png');
  await browse.locator('button', { hasText: 'Salir' }).click();
  await browse.waitFor({ state: 'detached' });
  await idle(page);
  await page.context().close();
});
