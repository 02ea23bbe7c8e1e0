// Clerks and an administrator at the same time: each session runs the module in a process of its
// own, so one session's sign-in, rights, menu globals and change-log user never reach another's
// windows, and a crash in one session ends that session only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, existsSync } from 'node:fs';
import path from 'node:path';
import { tempDir, demoDatabase, addUser, startServer, launch, newPage, signIn, menu, win, dialog, sql, QXVRN, workers } from './support.mjs';

let dir, demo, server, browser;
const clerk = { user: 'cajero', password: 'Clave-del-cajero-1' };
const viewer = { user: 'consulta', password: 'Clave-de-consulta-1' };

before(async () => {
  dir = tempDir();
  demo = demoDatabase(dir);
  // The clerk works for the demo's company, whose cost centres the form looks up.
  const company = sql(dir, `select COMPANIA from USR where USUARIO='${demo.user}'`);
  execFileSync(QXVRN, ['--db', demo.db, 'user', 'add', clerk.user, '--company', company],
    { cwd: dir, input: clerk.password + '\n', encoding: 'utf8' });
  addUser(dir, demo.db, viewer.user, viewer.password);
  const grant = (...a) => execFileSync(QXVRN, ['--db', demo.db, 'user', 'grant', ...a], { cwd: dir });
  grant(clerk.user, 'Tvrn:BrwCCM', 'Tvrn:FrmCCM', '--add', '--change');
  grant(viewer.user, 'Tvrn:BrwCCM', '--view-only');
  server = await startServer(dir, demo.db);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

async function costCentres(page, who, item = 'Centros de Costo de Mantenimiento') {
  await signIn(page, server.url, who.user, who.password);
  await menu(page, 'Administracion', item);
  const browse = win(page, item);
  await browse.locator('.list tbody tr').first().waitFor();
  return browse;
}

test('a view-only user gets no security definition after an administrator opened a window', async () => {
  const low = await newPage(browser);
  const admin = await newPage(browser);
  const rows = sql(dir, 'select count(*) from SCC');
  const browse = await costCentres(low, viewer);
  await costCentres(admin, demo, 'Centros de Costo de Ventas');
  await browse.locator('.list table').press('Alt+F12');
  const box = dialog(low);
  await box.filter({ hasText: 'Define Seguridad' }).waitFor();
  await box.locator('button', { hasText: 'Sí' }).click();
  // The access check reads this session's own user: refused, with the framework's reason.
  await box.filter({ hasText: 'Seguridad' }).filter({ hasNotText: 'Define Seguridad' }).waitFor();
  await box.locator('button').first().click();
  await box.waitFor({ state: 'detached' });
  assert.equal(await win(low, 'Definición de Seguridad').count(), 0);
  assert.equal(sql(dir, 'select count(*) from SCC'), rows, 'no security rows were written');
  await low.context().close();
  await admin.context().close();
});

test("a clerk's insert keeps the clerk's area and is logged under the clerk, whoever opened a window since", async () => {
  const page = await newPage(browser);
  const admin = await newPage(browser);
  const browse = await costCentres(page, clerk);
  await browse.locator('button', { hasText: 'Insertar' }).click();
  const form = win(page, 'Registro de');
  await form.locator('input[data-control="?CCM:CCOSTO"]').waitFor();
  // The administrator's menu item sets the area globals to VT and signs its own user in.
  await costCentres(admin, demo, 'Centros de Costo de Ventas');
  await form.locator('input[data-control="?CCM:CCOSTO"]').fill('3101');
  await page.keyboard.press('Tab');
  await form.locator('button', { hasText: 'Aceptar' }).click();
  await form.waitFor({ state: 'detached' });
  assert.equal(sql(dir, "select AREA from CCM where CCOSTO='3101'"), 'MT');
  assert.equal(sql(dir, "select group_concat(ACCION||':'||USUARIO) from LOG where TABLA='CCM' and instr(IMAGEN,'3101') > 0 or (TABLA='CCM' and ACCION=9 and ID=(select max(ID)-1 from LOG where TABLA='CCM'))"),
    '9:' + clerk.user + ',1:' + clerk.user);
  await page.context().close();
  await admin.context().close();
});

test("a crash in one session's process ends that session with a message; the others and the server go on", async () => {
  const before = workers(server);
  const page = await newPage(browser);
  await costCentres(page, clerk);
  const mine = workers(server).filter((p) => !before.includes(p));
  assert.equal(mine.length, 1, 'one worker process per session');
  const other = await newPage(browser);
  const browse = await costCentres(other, demo);

  process.kill(mine[0], 'SIGSEGV');
  await page.locator('#notice', { hasText: /La sesión terminó por una falla grave/ }).waitFor();
  assert.equal(await page.locator('.win').count(), 0, 'its windows are gone');

  // The other session works on, and the server still signs people in.
  await browse.locator('button', { hasText: 'Insertar' }).click();
  const form = win(other, 'Registro de');
  await form.waitFor();
  await form.locator('button', { hasText: 'Cancelar' }).click();
  await form.waitFor({ state: 'detached' });
  const again = await newPage(browser);
  await costCentres(again, clerk);
  await page.context().close();
  await other.context().close();
  await again.context().close();
});

test('a file a session opens outside the allowed folders is refused and nothing is written', async () => {
  const allowed = path.join(dir, 'permitida');
  mkdirSync(allowed, { recursive: true });
  const narrow = await startServer(dir, demo.db, ['--folder', allowed]);
  try {
    const page = await newPage(browser);
    await signIn(page, narrow.url, demo.user, demo.password);
    await menu(page, 'Vivvorn', 'Consolidacion de Novedades');
    const consol = win(page, 'Consolidacion de Novedades');
    await consol.locator('input[data-control="?GLO:MEK" i]').fill('.\\MEK0909');
    await page.keyboard.press('Tab');
    await consol.locator('button', { hasText: 'Aceptar' }).click();
    await dialog(page).filter({ hasText: 'La ruta ./MEK0909 está fuera de las carpetas permitidas' }).waitFor();
    assert.equal(existsSync(path.join(dir, 'MEK0909')), false);
    await page.context().close();
  } finally {
    await narrow.stop();
  }
});
