// What a data-entry clerk does with the keyboard and the mouse beyond the plain fields: the browse's
// pop-up menu (and a user whose rights remove it), the history key Ctrl+' of the cost-centre form,
// Tab, Enter and Esc, the file dialog with its folders and its upload, and the look on a large screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { tempDir, demoDatabase, addUser, startServer, launch, newPage, signIn, menu, win, dialog, shot, sql, QXVRN, idle } from './support.mjs';
import { execFileSync } from 'node:child_process';

let dir, demo, server, browser, shared, importDir;

before(async () => {
  dir = tempDir();
  demo = demoDatabase(dir);
  addUser(dir, demo.db, 'sinborrar', 'Clave-de-prueba-2');
  execFileSync(QXVRN, ['--db', demo.db, 'user', 'grant', 'sinborrar', 'Tvrn:BrwCCM', 'Tvrn:FrmCCM', '--add', '--change'], { cwd: dir });
  // The file dialog may show this folder and the import folder, nothing else of dir.
  shared = path.join(dir, 'compartido');
  importDir = path.join(dir, 'entrada');
  mkdirSync(path.join(shared, 'prestamos'), { recursive: true });
  writeFileSync(path.join(shared, 'prestamos', 'bancos.txt'), 'x\n');
  writeFileSync(path.join(dir, 'secreto.txt'), 'no\n');
  server = await startServer(dir, demo.db, ['--folder', shared, '--import', importDir]);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

async function openCostCentres(page, user = demo.user, password = demo.password) {
  await signIn(page, server.url, user, password);
  await menu(page, 'Administracion', 'Centros de Costo de Mantenimiento');
  const browse = win(page, 'Centros de Costo de Mantenimiento');
  await browse.waitFor();
  const list = browse.locator('.list table');
  await list.locator('tbody tr').first().waitFor();
  return { browse, list };
}

const popupItems = (page) => page.locator('.popup-menu button').allTextContents();

test('the browse pop-up menu offers the actions and runs them; Esc closes it', async () => {
  const page = await newPage(browser);
  const { browse, list } = await openCostCentres(page);
  const row = list.locator('tbody tr', { hasText: '2299' });
  await row.click({ button: 'right' });
  assert.deepEqual(await popupItems(page), ['Insertar', 'Cambiar', 'Borrar']);  // not opened to select
  assert.ok(await row.evaluate((tr) => tr.classList.contains('selected')), 'right-click chose the row');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.popup-menu').count(), 0);
  assert.ok(await list.evaluate((t) => t === document.activeElement), 'the focus went back to the list');
  // The menu key, then the access letter of "&Cambiar": the form opens on the chosen row.
  await page.keyboard.press('ContextMenu');
  await page.locator('.popup-menu').waitFor();
  await page.keyboard.press('c');
  const form = win(page, 'Registro de');
  await form.waitFor();
  await form.locator('.statusbar', { hasText: 'Cambiando C.Costos de Mantenimiento' }).waitFor();
  assert.equal((await form.locator('input[data-control="?CCM:CCOSTO"]').inputValue()).trim(), '2299');
  await page.keyboard.press('Escape');
  await form.waitFor({ state: 'detached' });
  await browse.locator('button', { hasText: 'Salir' }).click();
  await idle(page);
  await page.context().close();
});

test('a user who may not delete gets no pop-up menu', async () => {
  const page = await newPage(browser);
  const { browse, list } = await openCostCentres(page, 'sinborrar', 'Clave-de-prueba-2');
  await browse.locator('button', { hasText: 'Borrar' }).waitFor({ state: 'hidden' });
  await list.locator('tbody tr').first().click({ button: 'right' });
  await list.focus();
  await page.keyboard.press('ContextMenu');
  await page.waitForTimeout(200);
  assert.equal(await page.locator('.popup-menu').count(), 0);
  await list.press('Escape');
  await browse.waitFor({ state: 'detached' });
  await idle(page);
  await page.context().close();
});

test("Tab, Enter and Esc in the form, and Ctrl+' gives the last saved value", async () => {
  const page = await newPage(browser);
  const { browse, list } = await openCostCentres(page);
  await browse.locator('button', { hasText: 'Insertar' }).click();
  let form = win(page, 'Registro de');
  const code = form.locator('input[data-control="?CCM:CCOSTO"]');
  await code.waitFor();
  // Enter accepts the value; on the form's last field it presses the default button "Aceptar".
  assert.equal(await form.locator('button.default').textContent(), 'Aceptar');
  await code.fill('2103');
  await code.press('Enter');
  await list.locator('tbody tr', { hasText: '2103' }).waitFor();
  assert.equal(sql(dir, "select count(*) from CCM where CCOSTO='2103'"), '1');
  await form.waitFor({ state: 'detached' });

  // Insert again: the history key puts the code last saved on this thread into the field.
  await browse.locator('button', { hasText: 'Insertar' }).click();
  form = win(page, 'Registro de');
  await code.waitFor();
  assert.equal((await code.inputValue()).trim(), '');
  await code.focus();
  await page.keyboard.press("Control+'");
  await page.waitForFunction(() => document.querySelector('input[data-control="?CCM:CCOSTO"]').value.trim() === '2103');
  // Tab leaves the field for the next control of the window.
  await page.keyboard.press('Tab');
  assert.ok(!(await code.evaluate((e) => e === document.activeElement)), 'Tab moved the focus');
  // Esc cancels: nothing more is written.
  await page.keyboard.press('Escape');
  await form.waitFor({ state: 'detached' });
  assert.equal(sql(dir, "select count(*) from CCM where CCOSTO='2103'"), '1');
  await list.focus();
  await page.keyboard.press('Escape');
  await browse.waitFor({ state: 'detached' });
  await idle(page);
  await page.context().close();
});

test('the file dialog lists only the allowed folders and an upload lands in the import folder', async () => {
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, demo.password);
  await menu(page, 'Administracion', 'Parámetros de Importación');
  const form = win(page, 'Parámetros de Importación');
  await form.waitFor();
  await form.locator('button', { hasText: '...' }).click();
  const box = page.locator('.dialog.file');
  await box.waitFor();
  // The folders arrive from the server after the box is drawn.
  await box.locator('.file-roots .root').nth(1).waitFor();
  const roots = await box.locator('.file-roots .root').allTextContents();
  assert.deepEqual(roots.sort(), [importDir, shared].sort());
  // The import folder comes first and has no way up.
  assert.equal(await box.locator('.file-where').textContent(), importDir);
  assert.equal(await box.locator('.file-list .dir', { hasText: '..' }).count(), 0);
  await box.locator('.file-roots .root', { hasText: shared }).click();
  await box.locator('.file-list .dir', { hasText: 'prestamos/' }).click();
  await box.locator('.file-list .file', { hasText: 'bancos.txt' }).waitFor();
  await box.locator('.file-list .dir', { hasText: '..' }).click();
  await box.locator('.file-list .dir', { hasText: 'prestamos/' }).waitFor();
  assert.equal(await box.locator('.file-list', { hasText: 'secreto.txt' }).count(), 0);
  // The API refuses a folder outside them, whatever the page asks, in the words it uses for a
  // folder that does not exist: the answer tells nothing of what lies outside.
  const ask = (d) => page.evaluate(async (f) => {
    const r = await fetch('/api/files?folder=' + encodeURIComponent(f));
    return { status: r.status, error: (await r.json()).error.replace(f, '<f>') };
  }, d);
  const outside = await ask(dir);
  assert.deepEqual(outside, { status: 404, error: 'La carpeta <f> no está disponible.' });
  assert.deepEqual(await ask(path.join(shared, 'no-existe')), outside);

  await box.locator('input[type=file]').setInputFiles({ name: 'mpc.txt', mimeType: 'text/plain', buffer: Buffer.from('0001;PRESTAMO\n') });
  await box.locator('.file-list .file', { hasText: 'mpc.txt' }).waitFor();
  assert.equal(readFileSync(path.join(importDir, 'mpc.txt'), 'utf8'), '0001;PRESTAMO\n');
  assert.equal(await box.locator('input.entry').inputValue(), path.join(importDir, 'mpc.txt'));
  await box.locator('button', { hasText: 'Abrir' }).click();
  await box.waitFor({ state: 'detached' });
  // The form keeps the first 40 characters of the chosen path.
  const chosen = path.join(importDir, 'mpc.txt').slice(0, 40);
  await page.waitForFunction((v) => document.querySelector('input[data-control="?NIP:PTH_TXT"]').value.trim() === v, chosen);
  await page.keyboard.press('Escape');
  await form.waitFor({ state: 'detached' });
  await idle(page);
  await page.context().close();
});

test('readable on a large screen: the browse and its pop-up menu at 1920x1080', async () => {
  const page = await newPage(browser, 1920, 1080);
  const { browse, list } = await openCostCentres(page);
  await list.locator('tbody tr').nth(1).click({ button: 'right' });
  await page.locator('.popup-menu').waitFor();
  const box = await browse.boundingBox();
  assert.ok(box.width <= 1920 && box.height <= 1080, JSON.stringify(box));
  const font = await page.evaluate(() => getComputedStyle(document.body).fontSize);
  assert.equal(font, '16px');
  await shot(page, 'qxvrn-1920.png');
  await page.keyboard.press('Escape');
  await list.press('Escape');
  await browse.waitFor({ state: 'detached' });
  await idle(page);
  await page.context().close();
});
