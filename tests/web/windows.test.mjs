// Windows drawn from their JSON: the cost-centre browse and its update form (menu items that set
// globals, insert, the row listed, the change log), a message box, a user without rights, and the
// keyboard a data-entry clerk uses.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { tempDir, demoDatabase, addUser, startServer, launch, newPage, signIn, menu, win, dialog, shot, sql, idle, cells } from './support.mjs';

let dir, demo, server, browser;

before(async () => {
  dir = tempDir();
  demo = demoDatabase(dir);
  addUser(dir, demo.db, 'sinderechos', 'Clave-de-prueba-1');
  server = await startServer(dir, demo.db);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

test('browse and update form: insert a cost centre, see it listed and logged', async () => {
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, demo.password);
  await menu(page, 'Administracion', 'Centros de Costo de Mantenimiento');
  // The menu item set GLO:DESCPMTO (the title) and GLO:STRING99 (the area) before the call.
  const browse = win(page, 'Centros de Costo de Mantenimiento');
  await browse.waitFor();
  const list = browse.locator('.list table');
  await list.locator('tbody tr').first().waitFor();
  assert.deepEqual(await list.locator('thead th').allTextContents(), ['C.Costo', 'Descripción', 'Area']);
  let rows = await cells(list);
  const codes = rows.map((r) => r[0]);
  assert.ok(codes.includes('2201') && codes.includes('2299'), codes.join(','));
  assert.ok(!codes.includes('1201'), 'only the rows of area MT');
  assert.deepEqual(rows.find((r) => r[0] === '2299'), ['2299', '', 'MT']);
  assert.equal(await browse.locator('.tab', { hasText: 'Por Area' }).count(), 1);
  // Not opened to select: no "&Seleccionar".
  assert.equal(await browse.locator('button:visible', { hasText: 'Seleccionar' }).count(), 0);
  await shot(page, 'qxvrn-browse.png');

  await browse.locator('button', { hasText: 'Insertar' }).click();
  const form = win(page, 'Registro de');
  await form.waitFor();
  await form.locator('.statusbar', { hasText: 'Insertando C.Costos de Mantenimiento' }).waitFor();
  assert.match(await page.locator('.crumbs').first().textContent(), /Centros de Costo de Mantenimiento/);
  const code = form.locator('input[data-control="?CCM:CCOSTO"]');
  await code.waitFor();
  assert.ok(await code.evaluate((e) => e === document.activeElement), 'the first field has the focus');
  await code.fill('3101');
  await page.keyboard.press('Tab');
  await shot(page, 'qxvrn-form.png');
  await form.locator('button', { hasText: 'Aceptar' }).click();
  await form.waitFor({ state: 'detached' });

  await list.locator('tbody tr', { hasText: '3101' }).waitFor();
  rows = await cells(list);
  assert.deepEqual(rows.find((r) => r[0] === '3101'), ['3101', 'SISTEMAS', 'MT']);
  assert.equal(sql(dir, "select AREA||'/'||CCOSTO from CCM where CCOSTO='3101'"), 'MT/3101');
  // Two change-log entries: 9 with the record before (blank), then 1 with the record as saved.
  // The image holds the area at character 0 and the cost centre at character 21.
  const log = sql(dir, "select ACCION||'|'||ifnull(substr(IMAGEN,1,2),'')||'|'||ifnull(instr(IMAGEN,'3101'),0) from LOG where TABLA='CCM' order by ID").split('\n');
  assert.equal(log.length, 2, log.join('\n'));
  assert.equal(log[0], '9||0');
  assert.equal(log[1], '1|MT|22');

  // Esc closes the browse as cancelled; nothing is left open.
  await list.focus();
  await page.keyboard.press('Escape');
  await browse.waitFor({ state: 'detached' });
  await idle(page);
  await page.context().close();
});

test('a user without rights is refused: no window, the framework says why', async () => {
  const page = await newPage(browser);
  await signIn(page, server.url, 'sinderechos', 'Clave-de-prueba-1');
  await page.locator('.menubar').waitFor();
  await menu(page, 'Administracion', 'Centros de Costo de Mantenimiento');
  const box = dialog(page);
  await box.waitFor();
  assert.equal(await box.locator('.titlebar .title').textContent(), 'Seguridad');
  await box.locator('button', { hasText: 'Aceptar' }).click();
  await idle(page);
  assert.equal(await page.locator('.win').count(), 0);
  assert.equal(sql(dir, "select count(*) from LOG where USUARIO='sinderechos'"), '0');
  await page.context().close();
});

test('a selection browse, or a procedure not in this version greyed in the menu', async () => {
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, demo.password);
  await menu(page, 'Préstamos');
  const item = page.locator('.menu-open .menu-item', { hasText: /^Consulta$/ });
  const unbuilt = await item.evaluate((b) => b.classList.contains('unbuilt'));
  await item.click();
  const browse = win(page, 'Consultar Préstamos');
  if (unbuilt) {
    // Shown with its tip; choosing it starts nothing.
    assert.equal(await item.getAttribute('title'), 'Disponible en una próxima versión');
    assert.equal(await item.getAttribute('aria-disabled'), 'true');
    await page.waitForTimeout(200);
    assert.equal(await page.locator('.win, .dialog').count(), 0);
  } else {
    await browse.waitFor();
    const list = browse.locator('.list table');
    await list.locator('tbody tr').first().waitFor();
    await list.focus();
    await page.keyboard.press('ArrowDown');
    await list.locator('tbody tr.selected').waitFor();
    await browse.locator('button', { hasText: 'Salir' }).click();
  }
  await idle(page);
  // The page draws the last state a moment after the server reports it.
  await page.waitForFunction(() => document.querySelectorAll('.win, .dialog').length === 0);
  await page.context().close();
});
